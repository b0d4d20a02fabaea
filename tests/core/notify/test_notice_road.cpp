/*
 * Runs the registered services together against the loopback backend and checks which notices end
 * a session and which only show a toast. Each test starts from init() with a saved token, a new
 * service container and a connected websocket, while the backend and the credential store last for
 * the whole run. A reply with code -1, or a notice posted directly, then reaches the handler
 * through the NoticeBus. The outcome is read from the websocket status, the session, the stored
 * token and the toast on screen.
 */
#include "../net/api_fixture.h"
#include "await.h"
#include "composition/services/services.h"
#include "core/config/app_config.h"
#include "core/net/api_client.h"
#include "core/notify/notice_bus.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/ui/toast_controller.h"
#include "core/util/service_container.h"
#include "core/ws/ws_service.h"
#include "data/store/session_store.h"
#include "domain/notify/notice_handler.h"
#include "loopback_backend.h"
#include "manual_clock.h"
#include "prefs.h"
#include "test_main.h"
#include "waits.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vt;
using vt::test::LoopbackBackend;
using vt::test::ScriptedReply;

// The whole road of a session that the backend no longer accepts: a call made with notify
// set gets code -1, the handler stops the websocket and clears the session.
class TestNoticeRoad : public QObject {
    Q_OBJECT
private:
    LoopbackBackend m_backend;
    QTemporaryDir m_dir;
    // Owns the store that m_store points to. It is declared before m_c, so the container, which is
    // given the bare pointer, is destroyed first.
    std::unique_ptr<CredentialStore> m_prefs;
    CredentialStore* m_store = nullptr;
    std::unique_ptr<ServiceContainer> m_c;
    int m_relogins = 0;
    int m_toasts = 0;
    // Takes the place of the toast view: the controller shows nothing until an overlay is
    // attached.
    QObject m_overlay;

    // Counts the "close" frames over all connections since init() last cleared the record.
    [[nodiscard]] int closeFrames() const
    {
        int n = 0;
        for (const auto& [conn, frame] : m_backend.receivedFrames()) {
            n += frame.value(QStringLiteral("type")).toString() == QLatin1String("close") ? 1 : 0;
        }
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_backend.start());
        qputenv("VANTORELL_CA_FILE", m_backend.caFile().toUtf8());
        m_prefs = vt::test::openPrefs(m_dir.filePath(QStringLiteral("prefs.ini")));
        m_store = m_prefs.get();
    }

    void init()
    {
        // The token and user are saved before the container exists, so the new session store finds
        // them. This also undoes the sign-out or account switch of the test before.
        vt::test::await(m_store->saveAuthToken(QStringLiteral("tok-A")));
        vt::test::await(m_store->saveUserInfo(QJsonObject {
            { QStringLiteral("id"), 7 }, { QStringLiteral("name"), QStringLiteral("甲") } }));
        m_backend.clearFrames();
        m_backend.clearRequests();
        m_c = std::make_unique<ServiceContainer>();
        vt::registerServices(*m_c);
        // Passed as a plain pointer, so m_prefs keeps ownership; the overrides below hand their
        // objects over. All three come before the first get(), so that no service is built on the
        // default ones.
        m_c->provide<CredentialStore>(m_store);
        m_c->override<AppConfig>(std::make_unique<AppConfig>(m_backend.host(), QString()));
        m_c->override<Clock>(std::make_unique<vt::test::ManualClock>());
        m_c->get<ToastController>().attachOverlay(&m_overlay);
        m_relogins = 0;
        m_toasts = 0;
        // Counts what passes over the bus, whatever the handler does with it. A notice that is not
        // a ReloginNotice counts as a toast.
        connect(&m_c->get<NoticeBus>(), &NoticeBus::noticePosted, this, [this](const AppNotice& n) {
            (std::holds_alternative<ReloginNotice>(n) ? m_relogins : m_toasts) += 1;
        });
        m_c->get<NoticeHandler>().start();
        m_c->get<WsService>().start();
        // Waiting for the connection makes a later "closed" mean that the handler stopped a live
        // socket, not that it never opened.
        QTRY_VERIFY(m_c->get<WsService>().isConnected());
        QVERIFY(m_c->get<SessionStore>().hasToken());
    }

    void cleanup() { m_c.reset(); }

    // The caller still gets its exception; the sign-out happens beside it through the notice.
    void sessionExpiredSignsOut()
    {
        m_backend.setReply(QStringLiteral("/t/road"), ScriptedReply::envelope(-1));
        auto& api = m_c->get<ApiClient>();
        try {
            vt::test::await(api.postMap(QStringLiteral("/t/road")));
            QFAIL("the call must fail");
        } catch (const SessionExpiredException& e) {
            QCOMPARE(e.message(), SessionExpiredException::defaultMessage());
        }
        // The handler's work may go on after the call has thrown, so its effects are polled for,
        // not checked at once.
        QTRY_COMPARE(wsStatusName(m_c->get<WsService>().status()), QStringLiteral("closed"));
        QTRY_VERIFY(!m_c->get<SessionStore>().hasToken());
        QTRY_VERIFY(!m_store->authToken());
        QTRY_COMPARE(closeFrames(), 1);
        QCOMPARE(m_relogins, 1);
        // Stays at zero although the reason is on screen, because that text did not travel as a
        // toast notice over the bus.
        QCOMPARE(m_toasts, 0);
        // The reason was shown as a plain toast.
        QCOMPARE(m_c->get<ToastController>().text(), SessionExpiredException::defaultMessage());
        QVERIFY(!m_c->get<ToastController>().showAction());
    }

    // After an account switch, a late reply for the old account only shows its toast.
    void staleReplyKeepsTheNewSession()
    {
        // The delay leaves time to save the second token while the first account's reply is still
        // pending.
        ScriptedReply late = ScriptedReply::envelope(-1, {}, QStringLiteral("旧账号已失效"));
        late.delayMs = 300;
        m_backend.setReply(QStringLiteral("/t/late"), late);
        auto call = vt::test::startCall(m_c->get<ApiClient>().postMap(QStringLiteral("/t/late")));
        // The switch must wait until the request has arrived. Saved earlier, tok-B could be the
        // token the call is sent with, and the reply would not be stale.
        QTRY_COMPARE(m_backend.requestsTo(QStringLiteral("/t/late")).size(), 1);
        vt::test::await(m_store->saveAuthToken(QStringLiteral("tok-B")));
        QTRY_VERIFY_WITH_TIMEOUT(call->done, 5000);
        QTRY_COMPARE(m_toasts, 1);
        vt::test::negativeCheckPause(50); // proves no sign-out notice follows
        QCOMPARE(m_relogins, 0);
        QVERIFY(m_c->get<WsService>().isConnected());
        QCOMPARE(m_store->authToken().value_or(QString()), QStringLiteral("tok-B"));
        QCOMPARE(m_c->get<ToastController>().text(), QStringLiteral("旧账号已失效"));
    }

    // The re-login reason equal to the toast on screen shows nothing new, but the session
    // still ends.
    void reloginWithSameTextStillSignsOut()
    {
        auto& toast = m_c->get<ToastController>();
        m_c->get<NoticeBus>().toast(QStringLiteral("请重新登录"));
        QTRY_COMPARE(toast.text(), QStringLiteral("请重新登录"));
        // The serial rises with each toast that is really shown, so an equal serial afterwards
        // means the repeated text was dropped.
        const int serial = toast.serial();
        m_c->get<NoticeBus>().requireRelogin(QStringLiteral("请重新登录"));
        QTRY_VERIFY(!m_c->get<SessionStore>().hasToken());
        QCOMPARE(toast.serial(), serial);
        QCOMPARE(wsStatusName(m_c->get<WsService>().status()), QStringLiteral("closed"));
    }
};

VT_TEST_MAIN(TestNoticeRoad)
#include "test_notice_road.moc"
