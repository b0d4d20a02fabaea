// The demo backend's group-call bots against a real SFU: Janus behind the demo's control
// plane, each bot's tone published as "mic", and alice's receive session hearing them.
#include "await.h"
#include "core/config/app_config.h"
#include "core/net/api_client.h"
#include "core/net/network_access.h"
#include "core/util/clock.h"
#include "data/api/sfu_api.h"
#include "data/sfu/webrtc_sfu_peer_connection.h"
#include "demo_backend.h"
#include "demo_sfu.h"
#include "demo_sfu_bots.h"
#include "demo_sfu_janus.h"
#include "prefs.h"
#include "test_main.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vt;
using vt::test::DemoBackend;
using vt::test::DemoSfu;
using vt::test::DemoSfuBots;
using vt::test::JanusProcess;

namespace {

constexpr qint64 kConnectMs = 10'000;
const QString kRoom = QStringLiteral("1");
const QString kBob = QStringLiteral("10002");
const QString kCarol = QStringLiteral("10003");

QCoro::Task<QJsonArray> noServers()
{
    co_return QJsonArray {};
}

// What alice hears of two voices over time: each one's loudest, whether each was at some
// moment the louder one, and who led, each change of the lead in order.
struct Hearing {
    QString bobMid;
    QString carolMid;
    double bobLoudest = 0;
    double carolLoudest = 0;
    bool bobAhead = false;
    bool carolAhead = false;
    QStringList leads;

    bool sample(WebrtcSfuPeerConnection& receiver)
    {
        const QHash<QString, double> levels = vt::test::await(receiver.audioLevels());
        const double b = levels.value(bobMid, 0);
        const double c = levels.value(carolMid, 0);
        bobLoudest = qMax(bobLoudest, b);
        carolLoudest = qMax(carolLoudest, c);
        bobAhead = bobAhead || (b >= 0.02 && b > c);
        carolAhead = carolAhead || (c >= 0.02 && c > b);
        const QString lead = b >= 0.02 && b > c ? kBob : c >= 0.02 && c > b ? kCarol : QString();
        if (!lead.isEmpty() && (leads.isEmpty() || leads.constLast() != lead)) {
            leads << lead;
        }
        // Both heard ahead, and the lead went over and came back: they keep taking turns.
        return bobAhead && carolAhead && leads.size() >= 3;
    }
};

} // namespace

class TestDemoSfuBots : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    JanusProcess m_janus;
    SystemClock m_clock;
    std::unique_ptr<DemoBackend> m_demo;
    std::unique_ptr<CredentialStore> m_prefs;
    std::unique_ptr<NetworkAccess> m_network;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<SfuApi> m_sfu;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        if (!JanusProcess::installed()) {
            QSKIP("janus is not installed");
        }
        QString error;
        QVERIFY2(m_janus.start(&error), qPrintable(error));
        m_demo = std::make_unique<DemoBackend>();
        QVERIFY(m_demo->loadDefaultSeed());
        QVERIFY(m_demo->start());
        DemoSfu::of(*m_demo)->setJanusUrl(m_janus.url());
        qputenv("VANTORELL_CA_FILE", m_demo->loopback().caFile().toUtf8());
        const QString token = m_demo->store().issueToken(QStringLiteral("10001"));
        m_prefs = vt::test::openPrefs(m_dir.path() + QStringLiteral("/prefs.ini"));
        vt::test::await(m_prefs->saveAuthToken(token));
        m_network = std::make_unique<NetworkAccess>();
        m_api = std::make_unique<ApiClient>(AppConfig(m_demo->loopback().host(), {}), *m_prefs,
            m_clock, m_network->manager(), nullptr);
        m_sfu = std::make_unique<SfuApi>(*m_api);
    }

    void cleanupTestCase()
    {
        m_sfu.reset();
        m_api.reset();
        m_demo.reset();
        m_janus.stop();
    }

    // `groupcall bob carol group-1`: both are in the room with "mic", alice hears both, each
    // at its own loudness, and the louder one changes as they pause in turn; `groupleave bob`
    // takes bob out and the bots leave nothing behind.
    void botsAreHeard()
    {
        DemoSfuBots& bots = *DemoSfuBots::of(*m_demo);
        QCOMPARE(bots.join(
                     { QStringLiteral("bob"), QStringLiteral("carol") }, QStringLiteral("group-1")),
            QStringLiteral("joining 2"));
        QCOMPARE(bots.botsIn(kRoom), QStringList({ kBob, kCarol }));
        QTRY_COMPARE_WITH_TIMEOUT(bots.sending(), 2, 20'000);

        const SfuRoomState room = vt::test::await(m_sfu->roomState(kRoom));
        QCOMPARE(room.publishers().size(), 2);
        QHash<QString, QString> sessionOf;
        for (const SfuRoomMember& m : room.publishers()) {
            QCOMPARE(m.trackNames, QStringList { QStringLiteral("mic") });
            sessionOf.insert(m.userId, m.sessionId);
        }
        QCOMPARE(QSet<QString>(sessionOf.keyBegin(), sessionOf.keyEnd()),
            QSet<QString>({ kBob, kCarol }));

        // Alice subscribes to both microphones.
        auto receiver
            = std::make_unique<WebrtcSfuPeerConnection>(&noServers, SfuTrackLookup {}, m_clock);
        const QString sub = vt::test::await(m_sfu->createSession(kRoom, QStringLiteral("receive")));
        const QList<SfuApi::SubscribeTrack> wanted { { sessionOf.value(kBob),
                                                         QStringLiteral("mic") },
            { sessionOf.value(kCarol), QStringLiteral("mic") } };
        const SfuExchangeResult subscribed = vt::test::await(m_sfu->subscribe(sub, wanted));
        QVERIFY(subscribed.offerSdp);
        QVERIFY(subscribed.failedTracks().isEmpty());
        const QString bobMid = subscribed.tracks[0].mid.value_or(QString());
        const QString carolMid = subscribed.tracks[1].mid.value_or(QString());
        const QString answer = vt::test::await(receiver->answerSfuOffer(*subscribed.offerSdp));
        vt::test::await(m_sfu->renegotiate(sub, answer));
        QVERIFY(vt::test::await(receiver->waitConnected(kConnectMs)));

        // Both are heard; each is at times the louder one (they pause in turn).
        Hearing heard { bobMid, carolMid };
        QTRY_VERIFY2_WITH_TIMEOUT(
            heard.sample(*receiver), qPrintable(heard.leads.join(u' ')), 30'000);
        QVERIFY2(heard.bobLoudest > heard.carolLoudest,
            qPrintable(
                QStringLiteral("bob %1, carol %2").arg(heard.bobLoudest).arg(heard.carolLoudest)));

        // Bob leaves: carol stays, alone.
        QVERIFY(bots.leave(QStringLiteral("bob")));
        QCOMPARE(bots.botsIn(kRoom), QStringList { kCarol });
        const SfuRoomState after = vt::test::await(m_sfu->roomState(kRoom));
        QCOMPARE(after.publishers().size(), 1);
        QCOMPARE(after.publishers()[0].userId, kCarol);

        vt::test::await(m_sfu->leave(kRoom, { sub }, true));
        vt::test::await(receiver->close());
        bots.leaveAll();
        QCOMPARE(bots.sending(), 0);
        QVERIFY(DemoSfu::of(*m_demo)->memberIdsOf(kRoom).isEmpty());
    }
};

VT_TEST_GUILESS_MAIN(TestDemoSfuBots)
#include "test_demo_sfu_bots.moc"
