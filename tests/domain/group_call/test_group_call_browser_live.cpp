// Members that nobody here wrote: headless Chromium pages join alice's group call on the real
// SFU (Janus behind the demo backend) as dave and carol, each publishing its fake microphone
// and a 640 × 480 camera through the backend's control plane. Alice calls through her engine
// as the app composes it, with bob (a bot of the backend) already in the call, so the
// browsers' tracks come over her existing receive connection. In the call network namespace;
// skipped without Chromium.
#include "await.h"
#include "core/config/app_config.h"
#include "core/net/api_client.h"
#include "core/net/network_access.h"
#include "data/api/sfu_api.h"
#include "domain/group_call/group_call_controller.h"
#include "domain/group_call/group_call_session_host.h"
#include "domain/group_call/sfu_room.h"
#include "domain/group_call/sfu_room_diagnostics.h"
#include "heard_sink.h"
#include "live_group_call_fixture.h"
#include "prefs.h"
#include "test_main.h"
#include "test_text.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

constexpr int kWaitMs = 60'000;
// A member's first picture on a connection that stands, from the moment its own connection
// is up: a browser gets it in well under a second; a key frame nobody asks for comes
// after tens of seconds.
constexpr qint64 kFirstPictureMs = 8000;
// The longest stretch without a sound of bob's that counts as no gap.
constexpr qint64 kGapMs = 2000;
const QString kChromium = QStringLiteral("/usr/bin/chromium");
const QString kGroupRoom = QStringLiteral("1");

// A track of the room's diagnostics ("<user>|<track> → <mid>（发布者会话 <session>）"): its mid,
// or "" while it is not subscribed.
QString midOf(const SfuRoomDiagnostics& d, const QString& user, const QString& track)
{
    const QString head = user + u'|' + track + s(" → ");
    for (const QString& line : d.subscriptions) {
        if (line.startsWith(head)) {
            return line.mid(head.size()).section(s("（"), 0, 0);
        }
    }
    return {};
}

// One member in a headless Chromium: the page, its messages, and its sessions on the
// backend's control plane as that user.
class BrowserMember {
public:
    BrowserMember(ComposedFixture& f, const QTemporaryDir& dir, const QString& user)
    {
        m_prefs = openPrefs(dir.filePath(user + s(".ini")));
        vt::test::await(m_prefs->saveAuthToken(f.demo.store().issueToken(user)));
        m_client = std::make_unique<ApiClient>(AppConfig(f.demo.loopback().host(), {}), *m_prefs,
            *f.clock, m_network.manager(), nullptr);
        m_api = std::make_unique<SfuApi>(*m_client);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server, [this] {
            m_page = m_server.nextPendingConnection();
            QObject::connect(
                m_page, &QWebSocket::textMessageReceived, &m_server, [this](const QString& text) {
                    const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
                    if (m.value(u"type").toString() == u"error") {
                        qWarning() << "browser member:" << text;
                    }
                    m_inbox << m;
                });
        });
    }
    ~BrowserMember()
    {
        if (m_browser.state() != QProcess::NotRunning) {
            m_browser.terminate();
            if (!m_browser.waitForFinished(10000)) {
                m_browser.kill();
                m_browser.waitForFinished(10000);
            }
        }
        static_cast<void>(QTest::qWaitFor([this] { return m_profile.remove(); }, 5000));
    }

    bool start()
    {
        if (!m_server.listen(QHostAddress::LocalHost, 0) || !m_profile.isValid()) {
            return false;
        }
        QUrl page = QUrl::fromLocalFile(QStringLiteral(VT_SFU_BROWSER_MEMBER_PAGE));
        page.setQuery(QStringLiteral("port=%1").arg(m_server.serverPort()));
        m_browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_browser.setStandardOutputFile(QProcess::nullDevice());
        m_browser.start(kChromium,
            { s("--no-sandbox"), s("--headless"), s("--disable-gpu"), s("--no-first-run"),
                s("--disable-background-networking"), s("--disable-component-update"),
                s("--disable-sync"), s("--user-data-dir=") + m_profile.path(),
                s("--use-fake-device-for-media-stream"), s("--use-fake-ui-for-media-stream"),
                s("--autoplay-policy=no-user-gesture-required"),
                // Host candidates by address: libnice resolves no mDNS names.
                s("--disable-features=WebRtcHideLocalIpsWithMdns"), page.toString() });
        return m_browser.waitForStarted(10000) && next(s("ready"), 30000).has_value();
    }

    // Publishes "mic" and the camera as "screen" (the picture the call shows) in a session of
    // its own, and waits until its connection stands.
    bool join()
    {
        send({ { s("type"), s("publish") } });
        const std::optional<QJsonObject> offer = next(s("offer"));
        if (!offer) {
            return false;
        }
        m_session = vt::test::await(m_api->createSession(kGroupRoom, s("publish")));
        const SfuExchangeResult reply
            = vt::test::await(m_api->publish(m_session, offer->value(u"sdp").toString(),
                { SfuApi::PublishTrack { s("mic"), offer->value(u"audioMid").toString() },
                    SfuApi::PublishTrack { s("screen"), offer->value(u"videoMid").toString() } }));
        if (!reply.answerSdp) {
            return false;
        }
        send({ { s("type"), s("answer") }, { s("sdp"), *reply.answerSdp } });
        return QTest::qWaitFor(
            [this] {
                for (const QJsonObject& m : std::as_const(m_inbox)) {
                    if (m.value(u"type").toString() == u"state"
                        && m.value(u"state").toString() == u"connected") {
                        return true;
                    }
                }
                return false;
            },
            kWaitMs);
    }

    // Hangs up and leaves the room.
    void leave()
    {
        send({ { s("type"), s("close") } });
        static_cast<void>(next(s("closed")));
        if (!m_session.isEmpty()) {
            vt::test::await(m_api->leave(kGroupRoom, { m_session }, true));
            m_session.clear();
        }
    }

    [[nodiscard]] bool errors() const
    {
        return std::any_of(m_inbox.begin(), m_inbox.end(),
            [](const QJsonObject& m) { return m.value(u"type").toString() == u"error"; });
    }

private:
    void send(const QJsonObject& message)
    {
        m_page->sendTextMessage(
            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    std::optional<QJsonObject> next(const QString& type, int timeoutMs = 30000)
    {
        std::optional<QJsonObject> found;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                for (qsizetype i = 0; i < m_inbox.size(); ++i) {
                    if (m_inbox.at(i).value(u"type").toString() == type) {
                        found = m_inbox.takeAt(i);
                        return true;
                    }
                }
                return false;
            },
            timeoutMs));
        return found;
    }

    std::unique_ptr<CredentialStore> m_prefs;
    NetworkAccess m_network;
    std::unique_ptr<ApiClient> m_client;
    std::unique_ptr<SfuApi> m_api;
    QString m_session;
    QWebSocketServer m_server { QStringLiteral("sfu-member"), QWebSocketServer::NonSecureMode };
    QWebSocket* m_page = nullptr;
    QList<QJsonObject> m_inbox;
    QTemporaryDir m_profile;
    QProcess m_browser;
};

// The pictures a view of the call gets for one mid.
struct PictureView {
    QVideoSink sink;
    int pictures = 0;
    PictureView()
    {
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink,
            [this](const QVideoFrame& frame) { pictures += frame.isValid() ? 1 : 0; });
    }
};

} // namespace

class TestGroupCallBrowserLive : public QObject {
    Q_OBJECT

    std::unique_ptr<LiveGroupCallFixture> f;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qRegisterMetaType<SfuRoomView>();
        qRegisterMetaType<SfuIncomingMedia>();
        QVERIFY(HeardSinks::install());
        qputenv("VANTORELL_AUDIO_SINK", HeardSinks::kFactory);
    }

    void init()
    {
        if (!JanusProcess::installed()) {
            QSKIP("janus is not installed");
        }
        if (!QFile::exists(kChromium)) {
            QSKIP("chromium is not installed");
        }
        f = std::make_unique<LiveGroupCallFixture>(s("wave=sine freq=440 volume=0.3"));
        QVERIFY2(f->janusStarted, qPrintable(f->janusError));
        f->demo.store().group(productGroup)->members.append({ dave });
    }

    void cleanup()
    {
        if (f) {
            f->endCall();
        }
        f.reset();
    }

    // Dave joins from a browser while alice and bob talk: his picture reaches alice's view
    // at once over her receive connection. He leaves and carol joins from a browser; the SFU
    // hands her dave's freed sections: the same receive connection takes her, nothing is
    // rebuilt, and bob is heard throughout.
    void browserMembersJoinAndLeave()
    {
        GroupCallSession* session
            = vt::test::await(f->host().openPage(productGroup, s("产品小组")));
        QVERIFY(session);
        QTRY_VERIFY_WITH_TIMEOUT(session->view().micPublished, kWaitMs);
        SfuRoom& room = session->controller().room();
        QCOMPARE(f->bots().join({ s("bob") }, productGroup), s("joining 1"));
        QTRY_VERIFY_WITH_TIMEOUT(!midOf(room.diagnostics(), bob, s("mic")).isEmpty(), kWaitMs);
        const QString bobOut = s("play-") + midOf(room.diagnostics(), bob, s("mic"));
        QTRY_VERIFY_WITH_TIMEOUT(HeardSinks::of(bobOut).loud > 0, kWaitMs);
        const std::optional<QString> receiveSession = room.diagnostics().receiveSession;
        QVERIFY(receiveSession);

        // Bob's sound is watched for a gap from here on.
        qint64 longestGapMs = 0;
        QElapsedTimer sinceHeard;
        sinceHeard.start();
        qint64 heard = HeardSinks::of(bobOut).buffers;
        QTimer listen;
        connect(&listen, &QTimer::timeout, this, [&] {
            const qint64 now = HeardSinks::of(bobOut).buffers;
            if (now != heard) {
                heard = now;
                sinceHeard.restart();
            }
            longestGapMs = std::max(longestGapMs, sinceHeard.elapsed());
        });
        listen.start(50);

        QTemporaryDir dir;
        QStringList seen; // the browsers' pictures, "<user> <ms>"
        const auto firstPicture = [&](BrowserMember& member, const QString& user) {
            QVERIFY(member.start());
            QVERIFY(member.join());
            QElapsedTimer joined;
            joined.start();
            QTRY_VERIFY_WITH_TIMEOUT(
                !midOf(room.diagnostics(), user, s("screen")).isEmpty(), kWaitMs);
            const QString mid = midOf(room.diagnostics(), user, s("screen"));
            PictureView view;
            room.setVideoSink(mid, &view.sink);
            QTRY_VERIFY_WITH_TIMEOUT(view.pictures > 0, kWaitMs);
            room.setVideoSink(mid, nullptr);
            seen << user + u' ' + QString::number(joined.elapsed());
            QVERIFY2(joined.elapsed() < kFirstPictureMs, qPrintable(seen.join(s(", "))));
            QVERIFY(!member.errors());
        };

        {
            BrowserMember daveMember(*f, dir, dave);
            firstPicture(daveMember, dave);
            if (QTest::currentTestFailed()) {
                return;
            }
            daveMember.leave();
            QTRY_VERIFY_WITH_TIMEOUT(
                midOf(room.diagnostics(), dave, s("screen")).isEmpty(), kWaitMs);
        }
        BrowserMember carolMember(*f, dir, carol);
        firstPicture(carolMember, carol);
        if (QTest::currentTestFailed()) {
            return;
        }

        const SfuRoomDiagnostics d = room.diagnostics();
        QCOMPARE(d.receiveSession, receiveSession);
        QVERIFY2(d.trace->counters().contains(s(" · 重建 0 · ")), qPrintable(d.summary()));
        QVERIFY2(!d.summary().contains(s("重建接收会话")), qPrintable(d.summary()));
        QCOMPARE(s("play-") + midOf(d, bob, s("mic")), bobOut);
        listen.stop();
        QVERIFY2(longestGapMs < kGapMs, qPrintable(QString::number(longestGapMs)));
        carolMember.leave();
    }
};

VT_TEST_MAIN(TestGroupCallBrowserLive)
#include "test_group_call_browser_live.moc"
