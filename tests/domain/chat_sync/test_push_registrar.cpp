/*
 * Runs PushRegistrar inside a full service container, with the token source replaced by one the
 * test releases by hand and HTTP answered by a loopback backend. The backend starts once and is
 * shared, while preferences and container are rebuilt around each test. The tests cover how a
 * token is shortened for display, how overlapping ensure() calls join one run, and when a VoIP
 * token is posted and remembered.
 */
#include "await.h"
#include "composition/services/services.h"
#include "core/config/app_config.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/util/service_container.h"
#include "data/model/user_info.h"
#include "data/store/session_store.h"
#include "domain/chat_sync/push_registrar.h"
#include "loopback_backend.h"
#include "prefs.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroSignal>

using namespace vt;

namespace {

// A token source that answers only when released.
class GatedSource final : public QObject, public PushTokenSource {
    Q_OBJECT
public:
    int calls = 0;
    std::optional<QString> token;
    QCoro::Task<std::optional<QString>> current() override
    {
        ++calls;
        // The count goes up before this wait, so a test can see that a run has arrived while it is
        // still held. A release emitted before the coroutine waits here is lost, which is why the
        // tests first wait for the count.
        co_await qCoro(this, &GatedSource::released);
        co_return token;
    }
Q_SIGNALS:
    void released();
};

} // namespace

class TestPushRegistrar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_backend.start());
        qputenv("VANTORELL_CA_FILE", m_backend.caFile().toUtf8());
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = vt::test::openPrefs(m_dir->filePath(QStringLiteral("prefs.ini")));
        m_container = std::make_unique<ServiceContainer>();
        vt::registerServices(*m_container);
        // The container gets a bare pointer and m_prefs stays the owner, so the preferences must
        // outlive the container.
        m_container->provide<CredentialStore>(m_prefs.get());
        m_container->override<AppConfig>(std::make_unique<AppConfig>(m_backend.host(), QString()));
        m_source
            = &m_container->override<PushTokenSource, GatedSource>(std::make_unique<GatedSource>());
        // The backend outlives each test, so requests left from an earlier one would spoil the
        // counts.
        m_backend.clearRequests();
    }
    void cleanup()
    {
        // The container goes first because its services may still hold the preferences.
        m_container.reset();
        m_prefs.reset();
    }

    void shorten_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short") << "abc"
                               << "abc";
        QTest::newRow("eight") << "abcdefgh"
                               << "abcdefgh";
        QTest::newRow("long") << "abcdefghij"
                              << "abcdefgh…";
        // The prefix up to the colon does not count towards the eight: apns: stays whole and the
        // first 8 of the 10 digits follow.
        QTest::newRow("prefixed") << "apns:1234567890"
                                  << "apns:12345678…";
    }
    void shorten()
    {
        QFETCH(QString, token);
        QFETCH(QString, shown);
        QCOMPARE(PushRegistrar::shorten(token), shown);
    }

    void overlappingEnsureSharesOneRun()
    {
        auto& registrar = m_container->get<PushRegistrar>();
        int finished = 0;
        // The lambda has a name because its coroutine still uses the captures after suspending, so
        // the lambda object has to live until the last run ends.
        const auto ensureOnce = [&]() -> QCoro::Task<> {
            co_await registrar.ensure();
            ++finished;
        };
        auto a = ensureOnce();
        auto b = ensureOnce();
        auto c = ensureOnce();
        QTRY_COMPARE(m_source->calls, 1);
        QCOMPARE(registrar.runs(), 1);
        Q_EMIT m_source->released();
        QTRY_COMPARE(finished, 3);
        QCOMPARE(m_source->calls, 1);

        // Sharing ends with the run: a call made after it finished asks the source again, so both
        // counts go to 2.
        auto d = ensureOnce();
        QTRY_COMPARE(m_source->calls, 2);
        Q_EMIT m_source->released();
        QTRY_COMPARE(finished, 4);
        QCOMPARE(registrar.runs(), 2);
    }

    void voipTokenReportedOnceWithUserAndConnection()
    {
        auto& store = *m_prefs;
        auto& registrar = m_container->get<PushRegistrar>();
        QVERIFY(vt::test::await(
            store.setString(QStringLiteral("cidVoip"), QStringLiteral("voip-token-1"))));

        // Nobody signed in: not reported, not remembered.
        vt::test::await(registrar.retryVoip());
        QVERIFY(m_backend.requestsTo(QStringLiteral("/common/Pub/bindUid")).isEmpty());
        QVERIFY(!store.cidVoipReported());

        m_container->get<SessionStore>().applyLogin(
            UserInfo::fromJson(
                QJsonObject { { QStringLiteral("user_id"), QStringLiteral("10001") } }),
            QStringLiteral("token-a"));
        // Stored before the retry because the report carries it as client_id.
        QVERIFY(vt::test::await(store.saveClientId(QStringLiteral("c7"))));
        vt::test::await(registrar.retryVoip());
        const auto sent = m_backend.requestsTo(QStringLiteral("/common/Pub/bindUid"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].json().value(u"cid").toString(), QStringLiteral("voip-token-1"));
        QCOMPARE(sent[0].json().value(u"client_id").toString(), QStringLiteral("c7"));
        QCOMPARE(store.cidVoipReported(), std::optional<QString>(QStringLiteral("voip-token-1")));

        // Accepted once: never again.
        vt::test::await(registrar.retryVoip());
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/common/Pub/bindUid")).size(), 1);
    }

private:
    test::LoopbackBackend m_backend;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CredentialStore> m_prefs;
    std::unique_ptr<ServiceContainer> m_container;
    GatedSource* m_source = nullptr;
};

VT_TEST_GUILESS_MAIN(TestPushRegistrar)
#include "test_push_registrar.moc"
