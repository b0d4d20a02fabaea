/*
 * Checks what composeMainWindow adds to a session container: routes, start-up steps, session hooks
 * and shared services. Every test makes its own SessionFixture on one loopback backend, composes
 * the main window into its container and only then reads from it, because composing is what fills
 * the route table and hooks. Tests that need a started window go on to build a StartupSequence
 * from the container's hooks and plan and wait for it to finish. Where a signed-in user matters,
 * signing in comes before that run or before the service is asked.
 */
#include "../domain/session/session_fixture.h"
#include "composition/services/services.h"
#include "test_main.h"

#include "await.h"
#include "composition/composition.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/ui/desktop_flags.h"
#include "data/db/app_database.h"
#include "data/db/message_dao.h"
#include "data/sfu/sfu_connection_factory.h"
#include "domain/call/turn_credential_service.h"
#include "domain/chat_sync/chat_sync_service.h"
#include "domain/session/startup_hooks.h"
#include "domain/session/startup_sequence.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_header_controller.h"
#include "features/chat/chat_window_controller.h"
#include "features/home/home_controller.h"
#include "features/login/desktop_login_controller.h"
#include "features/login/login_controller.h"
#include "features/login/qr_login_controller.h"
#include "features/login/register_controller.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace vt;
using namespace vt::test;

// The main window as the engine composes it: its routes build their pages' controllers, its
// features' steps run at their stages, its hooks at their points.
class TestComposition : public QObject {
    Q_OBJECT
private:
    // One server for the whole class: it outlives each test's fixture, so a test that counts
    // requests measures from a count it read beforehand.
    LoopbackBackend m_backend;

private Q_SLOTS:
    // Qt Test runs this once before the rest and skips them if it fails, so no test meets a
    // backend that did not start.
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        m_backend.setReply(u"/common/pub/getSystemInfo"_qs, ScriptedReply::envelope(0));
    }

    // Runs before every test function and data row. The wait is needed because connections close
    // asynchronously: one left by the previous fixture could otherwise reach into the next test.
    void init()
    {
        m_backend.dropAllConnections();
        QTRY_VERIFY(m_backend.connections().isEmpty());
    }

    // Each sign-in route gives its page a controller built from the route's args.
    void routesBuildTheirControllers_data()
    {
        // Controller names carry the vt namespace, as className() returns them. The addAccount
        // column is read only in the login and registration branches; in other rows its false is a
        // filler.
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("controller");
        QTest::addColumn<bool>("addAccount");
        QTest::newRow("sign-in") << "/login"
                                 << "vt::LoginController" << false;
        // One controller class serves both sign-in routes: this row must give addAccount() true
        // and the prefilled account bob, while /login gives false and an empty account.
        QTest::newRow("add account") << "/mine/accounts/add?account=bob"
                                     << "vt::LoginController" << true;
        QTest::newRow("registration") << "/login/register"
                                      << "vt::RegisterController" << false;
        QTest::newRow("add-account registration") << "/mine/accounts/add/register"
                                                  << "vt::RegisterController" << true;
        QTest::newRow("QR confirmation") << "/login/qrlogin?token=abc"
                                         << "vt::QrLoginController" << false;
        // The chat route's screen hosts the chat page in the home shell's chat slot.
        QTest::newRow("chat") << "/message/chat?id=10002"
                              << "vt::HomeController" << false;
        QTest::newRow("sticker page") << "/message/emoji"
                                      << "vt::EmojiManageController" << false;
        QTest::newRow("call page") << "/message/call"
                                   << "vt::CallPageController" << false;
    }
    // Takes a route through page building by hand: prepare the properties, make the page object,
    // then adopt it, which makes the page the controller's parent. A bare QObject serves as the
    // page, so no visual item is needed.
    void routesBuildTheirControllers()
    {
        QFETCH(QString, location);
        QFETCH(QString, controller);
        QFETCH(bool, addAccount);
        SessionFixture f(m_backend);
        composeMainWindow(*f.container);
        Router::Options options;
        options.initialLocation = location;
        Router router(f.container->get<RouteTable>().routes(), options);

        // Entry 1 of the prepared page is its property map. A missing entry gives an empty map,
        // which shows up as a null controller in the check below.
        const QVariantMap properties = router.preparePage(0).value(1).toMap();
        auto page = std::make_unique<QObject>();
        router.adoptPage(page.get(), properties);
        QObject* built = properties.value(u"controller"_qs).value<QObject*>();
        QVERIFY(built);
        // Compares the exact class, where a qobject_cast would also accept a subclass. For the
        // sticker and call pages this and the parent check are all, as no branch below matches
        // them.
        QCOMPARE(QString::fromLatin1(built->metaObject()->className()), controller);
        QCOMPARE(built->parent(), page.get());
        if (auto* login = qobject_cast<LoginController*>(built)) {
            QCOMPARE(login->addAccount(), addAccount);
            QCOMPARE(login->prefilledAccount(), addAccount ? u"bob"_qs : QString());
            // The wide layout's view comes with it, its QR session closed until shown.
            auto* desktop = properties.value(u"desktopController"_qs).value<QObject*>();
            QVERIFY(qobject_cast<DesktopLoginController*>(desktop));
            QVERIFY(!qobject_cast<DesktopLoginController*>(desktop)->qrSession());
        } else if (auto* registration = qobject_cast<RegisterController*>(built)) {
            QCOMPARE(registration->addAccount(), addAccount);
        } else if (auto* qr = qobject_cast<QrLoginController*>(built)) {
            QCOMPARE(qr->token(), u"abc"_qs);
        } else if (auto* home = qobject_cast<HomeController*>(built)) {
            // The chat slot's page gets its controllers and the message window's rows.
            const QVariantMap slot = home->page(u"chat"_qs,
                { { u"conversationId"_qs, u"10002"_qs }, { u"embedded"_qs, false } }, page.get());
            // The ChatController is reached as the header's parent, and its own parent must be the
            // page, so the whole chain goes when the page does.
            const QVariantMap chatProperties = slot.value(u"properties"_qs).toMap();
            auto* header = qobject_cast<ChatHeaderController*>(
                chatProperties.value(u"header"_qs).value<QObject*>());
            QVERIFY(header);
            auto* chat = qobject_cast<ChatController*>(header->parent());
            QVERIFY(chat);
            QCOMPARE(chat->parent(), page.get());
            QCOMPARE(chat->conversationId(), u"10002"_qs);
            QVERIFY(!chat->header()->embedded());
            // Pointer comparisons: the page must get the very objects the ChatController holds,
            // since a second instance would keep a state of its own.
            QCOMPARE(chatProperties.value(u"messageWindow"_qs).value<QObject*>(), chat->window());
            QCOMPARE(chatProperties.value(u"composer"_qs).value<QObject*>(), chat->composer());
            QCOMPARE(
                chatProperties.value(u"messages"_qs).value<QObject*>(), chat->window()->messages());
        }
        page.reset(); // the controller goes with its page
    }

    // The features' steps sit at their stages of the start-up sequence.
    void startupStepsOfTheMainWindow()
    {
        SessionFixture f(m_backend);
        composeMainWindow(*f.container);
        StartupSequence sequence(f.container->get<StartupHooks>(), startupPlan(*f.container), {});
        // The fixture's recording steps were registered first, so they lead each stage.
        QCOMPARE(sequence.stepNames(),
            (QStringList { u"childWindow"_qs, u"orientation"_qs, u"selfCheck"_qs,
                u"credentialStore"_qs, u"preferencesStep"_qs, u"tunoraStore"_qs, u"language"_qs,
                u"reloadStores"_qs, u"storesStep"_qs, u"tunoraAudioService"_qs, u"sessionGuard"_qs,
                u"sessionBootstrap"_qs, u"sessionStep"_qs, u"chatSync"_qs, u"sessionChanges"_qs,
                u"runningStep"_qs, u"callSync"_qs, u"groupCallSync"_qs, u"groupCallPushHost"_qs,
                u"noticeHandler"_qs, u"tunoraVoiceGuard"_qs, u"mediaNotificationTaps"_qs,
                u"startLine"_qs }));
        QVERIFY(vt::test::await(sequence.run()));
        QVERIFY(f.container->has<ChatSyncService>());
        // Signed out: the sign-in page opens no database.
        QVERIFY(!QFile::exists(f.container->get<AppDatabase>().filePath()));
    }

    // A signed-in start turns the sends an earlier run left "going" into "failed".
    void signedInStartFailsInterruptedSends()
    {
        SessionFixture f(m_backend);
        composeMainWindow(*f.container);
        // The row is written through the container's own database before the sequence runs, so the
        // start-up meets it as a leftover of an earlier run.
        MessageDao messages(f.container->get<AppDatabase>());
        Message going = Message::fromServerJson(
            QJsonObject { { u"id"_qs, u"c-1"_qs }, { u"type"_qs, u"text"_qs },
                { u"content"_qs, u"hi"_qs }, { u"status"_qs, u"going"_qs } },
            u"10002"_qs);
        const qint64 localId = vt::test::await(messages.insertOptimistic(going));
        // A server copy is always stored as sent: mark the row as an unfinished send of ours.
        vt::test::await(messages.setStatus(localId, u"going"_qs));
        f.signIn(u"u1"_qs, u"tok-1"_qs);
        StartupSequence sequence(f.container->get<StartupHooks>(), startupPlan(*f.container), {});
        QVERIFY(vt::test::await(sequence.run()));
        // Retried, because the new status may land after run() has finished.
        QTRY_COMPARE(vt::test::await(
                         messages.findMessage(u"10002"_qs, std::nullopt, std::nullopt, u"c-1"_qs))
                         ->status(),
            u"failed"_qs);
        // The same local id shows that the row was updated in place and not replaced by a new one.
        QCOMPARE(vt::test::await(
                     messages.findMessage(u"10002"_qs, std::nullopt, std::nullopt, u"c-1"_qs))
                     ->localId(),
            localId);
    }

    // Composing twice adds nothing twice.
    void composingIsOnce()
    {
        SessionFixture f(m_backend);
        composeMainWindow(*f.container);
        const qsizetype routes = f.container->get<RouteTable>().routes().size();
        const QStringList signedIn
            = f.container->get<SessionHooks>().names(SessionHooks::Point::SignedIn);
        composeMainWindow(*f.container);
        QCOMPARE(f.container->get<RouteTable>().routes().size(), routes);
        QCOMPARE(f.container->get<SessionHooks>().names(SessionHooks::Point::SignedIn), signedIn);
        // Guards the comparison above, which two empty lists would also pass.
        QVERIFY(signedIn.contains(u"chatCatchUp"_qs));
    }

    // One-to-one and group calls read their TURN servers from the engine's one credential
    // cache: the second call kind asks the backend for nothing more.
    void callKindsShareOneTurnCache()
    {
        SessionFixture f(m_backend);
        composeMainWindow(*f.container);
        f.signIn(u"u1"_qs, u"tok-1"_qs);
        const QJsonArray relays { QJsonObject {
            { u"urls"_qs, u"turn:127.0.0.1:3478?transport=udp"_qs },
            { u"username"_qs, u"1700000000:u1"_qs }, { u"credential"_qs, u"secret"_qs } } };
        m_backend.setReply(u"/enterprise/im/turnCredentials"_qs,
            ScriptedReply::envelope(
                0, QJsonObject { { u"iceServers"_qs, relays }, { u"expiresIn"_qs, 600 } }));
        // Read after composing and signing in, so that requests made by those do not count.
        const qsizetype before = m_backend.requestsTo(u"/enterprise/im/turnCredentials"_qs).size();

        const QJsonArray oneToOne
            = vt::test::await(f.container->get<TurnCredentialService>().iceServers());
        QCOMPARE(oneToOne.size(), 1);
        // The factory's iceServers() returns a function; the second pair of parentheses calls it.
        const QJsonArray group
            = vt::test::await(f.container->get<WebrtcSfuConnectionFactory>().iceServers()());
        // Contains rather than equals: the group list may hold further servers, but the relay from
        // the shared cache must be among them.
        QVERIFY(group.contains(oneToOne.first()));
        QCOMPARE(m_backend.requestsTo(u"/enterprise/im/turnCredentials"_qs).size(), before + 1);
    }

    // Follows the page stack through three taps: false leaves it at depth 1, the first true opens
    // the player at depth 2, and the second true finds the player already open and stays at 2.
    void mediaTapOpensThePlayerOnce()
    {
        SessionFixture f(m_backend);
        composeMainWindow(*f.container);
        f.container->get<DesktopFlags>().setFeatures(false);
        f.signIn(u"u1"_qs, u"tok-1"_qs);
        StartupSequence sequence(f.container->get<StartupHooks>(), startupPlan(*f.container), {});
        QVERIFY(vt::test::await(sequence.run()));
        auto& router = f.container->get<AppRouter>();
        QCOMPARE(router.path(), u"/"_qs);

        auto& hooks = f.container->get<StartupHooks>();
        // Path and depth are read straight after each emit, so the handler has to run inside the
        // emit; a queued connection would fail after the first true.
        Q_EMIT hooks.mediaNotificationTapped(false);
        QCOMPARE(router.depth(), 1);
        Q_EMIT hooks.mediaNotificationTapped(true);
        QCOMPARE(router.path(), u"/tunora/player"_qs);
        QCOMPARE(router.depth(), 2);
        Q_EMIT hooks.mediaNotificationTapped(true);
        QCOMPARE(router.depth(), 2);
    }
};

// The class is declared in a .cpp file, so moc's output is included below, once the class is
// complete.
VT_TEST_GUILESS_MAIN(TestComposition)
#include "test_composition.moc"
