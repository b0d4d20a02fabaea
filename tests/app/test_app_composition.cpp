// The engine as the app builds it (real start-up and session hooks, real services) against
// the loopback demo backend: what the running client asks of the server, and what reaches
// the user.
#include "app_fixture.h"
#include "fake_notification_server.h"
#include "log_capture.h"
#include "test_main.h"

#include "core/audio/voice_player.h"
#include "core/i18n/locale_controller.h"
#include "core/i18n/system_locales.h"
#include "core/net/api_client.h"
#include "core/notify/notice_bus.h"
#include "core/platform/app_foreground.h"
#include "core/platform/message_notification_presenter.h"
#include "core/router/app_router.h"
#include "core/store/credential_store.h"
#include "core/store/secret_vault.h"
#include "core/ui/rounded_image.h"
#include "core/util/memory_release.h"
#include "core/ws/ws_service.h"
#include "data/db/contact_dao.h"
#include "data/db/conversation_dao.h"
#include "data/db/message_dao.h"
#include "data/news/news_store.h"
#include "data/repo/chat_background_repository.h"
#include "data/repo/contact_repository.h"
#include "data/repo/conversation_repository.h"
#include "data/repo/message_repository.h"
#include "data/repo/news_repository.h"
#include "data/repo/tunora_repository.h"
#include "data/store/saved_accounts_store.h"
#include "data/store/session_store.h"
#include "data/tunora/tunora_store.h"
#include "domain/chat/message_sender.h"
#include "domain/chat_sync/chat_sync_service.h"
#include "domain/chat_sync/push_registrar.h"
#include "domain/session/session_service.h"
#include "features/news/news_list_controller.h"
#include "waits.h"

#include <QCoroSignal>
#include <QDBusConnectionInterface>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <functional>

using namespace vt;
using namespace vt::test;

namespace {

const QString kContacts = QStringLiteral("/enterprise/im/getContacts");
const QString kFriends = QStringLiteral("/enterprise/im/getFriendList");
const QString kGroups = QStringLiteral("/enterprise/im/getGroupList");
const QString kHistory = QStringLiteral("/enterprise/im/getMessageList");
const QString kSend = QStringLiteral("/enterprise/im/sendMessage");

struct CatchUpCounts {
    int contacts = 0;
    int friends = 0;
    int groups = 0;
    int history = 0;
    bool operator==(const CatchUpCounts&) const = default;
};

char* toString(const CatchUpCounts& c)
{
    return QTest::toString(QStringLiteral("getContacts %1, getFriendList %2, getGroupList %3, "
                                          "getMessageList %4")
                               .arg(c.contacts)
                               .arg(c.friends)
                               .arg(c.groups)
                               .arg(c.history));
}

// The system's languages as a test sets them.
class SettableSystemLocales : public SystemLocales {
public:
    QStringList languages { QStringLiteral("en-US") };
    [[nodiscard]] QStringList preferred() const override { return languages; }
};

// The names of the QML files an engine loads, in order. The engine's loader thread asks too.
class LoadedQmlFiles final : public QQmlAbstractUrlInterceptor {
public:
    [[nodiscard]] QStringList names() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_names;
    }
    QUrl intercept(const QUrl& url, DataType type) override
    {
        if (type == QmlFile) {
            const QMutexLocker lock(&m_mutex);
            m_names << url.fileName();
        }
        return url;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_names;
};

// A keyring that answers only once released, as one on the session bus answers after its
// round trips; counts the loadings asked of it.
class HeldVault final : public SecretVault {
public:
    HeldVault() { m_gate.setSingleShot(true); }
    int loads = 0;
    void release()
    {
        m_released = true;
        m_gate.start(0);
    }
    QCoro::Task<Loaded> load(QStringList) override
    {
        ++loads;
        if (!m_released) {
            co_await qCoro(&m_gate, &QTimer::timeout);
        }
        co_return Loaded { true, {}, {} };
    }
    QCoro::Task<bool> write(QString, QString) override { co_return true; }
    QCoro::Task<bool> remove(QString) override { co_return true; }

private:
    bool m_released = false;
    QTimer m_gate;
};

// Runs `then` once, at the window's first frame. Queued: delivered before the engine's own
// wait for that frame resumes start-up.
void onFirstFrame(QQuickWindow& window, std::function<void()> then)
{
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [done = false, then = std::move(then)]() mutable {
            if (!std::exchange(done, true)) {
                then();
            }
        },
        Qt::QueuedConnection);
}

} // namespace

class TestAppComposition : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<DemoBackend> m_demo;

    [[nodiscard]] LoopbackBackend& backend() const { return m_demo->loopback(); }

    [[nodiscard]] CatchUpCounts counts() const
    {
        const auto n
            = [this](const QString& path) { return int(backend().requestsTo(path).size()); };
        return { n(kContacts), n(kFriends), n(kGroups), n(kHistory) };
    }

    // A message from dave to carol, stored on the server only.
    DemoMessage daveWritesToCarol(const QString& text) const
    {
        DemoStore& store = m_demo->store();
        DemoMessage message;
        message.from = store.userByAccount(QStringLiteral("dave"))->id;
        message.to = store.userByAccount(QStringLiteral("carol"))->id;
        message.content = text;
        message.sendTime = QDateTime::currentSecsSinceEpoch();
        store.addMessage(message);
        return message;
    }

    // Waits until the client has asked nothing new for a while: the checks below are about
    // requests that must not come.
    void settle() const
    {
        QVERIFY(untilQuiet([this] { return qint64(backend().requests().size()); }));
    }

    // One catch-up: each list once, and each history page of a conversation once. The
    // conversation list asks for its list once more on its first frame, for each list page
    // the flow put on screen (`listPages`).
    void verifyOneCatchUp(const char* flow, int listPages) const
    {
        const CatchUpCounts seen = counts();
        qInfo().noquote() << flow << toString(seen);
        QSet<QString> pages;
        for (const RecordedRequest& r : backend().requestsTo(kHistory)) {
            const QJsonObject body = r.json();
            pages.insert(body.value(u"toContactId").toVariant().toString() + u'#'
                + body.value(u"page").toVariant().toString());
        }
        QVERIFY(seen.history >= 1);
        QCOMPARE(seen, (CatchUpCounts { 1 + listPages, 1, 1, int(pages.size()) }));
    }

    // Posts a chat message as another user, over the backend's own sending path.
    void sendAs(const QString& fromAccount, const QString& toUserId, const QString& text) const
    {
        DemoStore& store = m_demo->store();
        const QString token = store.issueToken(store.userByAccount(fromAccount)->id);
        QNetworkRequest r(QUrl(backend().apiBase() + QStringLiteral("/enterprise/im/sendMessage")));
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(backend().caFile());
        r.setSslConfiguration(ssl);
        r.setRawHeader("Authorization", token.toUtf8());
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkAccessManager nam;
        const QJsonObject body { { "toContactId", toUserId }, { "type", "text" },
            { "content", text } };
        QNetworkReply* reply = nam.post(r, QJsonDocument(body).toJson());
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(reply->isFinished() || done.wait(10000));
        QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value(u"code").toInt(-1), 0);
        delete reply;
    }

    // Started with alice's stored session; then bob signs in beside her, so both are
    // remembered with a token and bob is the active account.
    void startAliceThenBob(AppFixture& app) const
    {
        app.storeSession(QStringLiteral("alice"));
        app.start();
        QTRY_VERIFY(app.get<WsService>().clientId().has_value());
        settle();
        vt::test::await(app.get<SessionService>().login(
            QStringLiteral("bob"), QStringLiteral("bob-demo-2"), QString(), false));
        settle();
    }

    [[nodiscard]] QString idOf(const QString& account) const
    {
        return m_demo->store().userByAccount(account)->id;
    }

private Q_SLOTS:
    void init()
    {
        m_demo = std::make_unique<DemoBackend>();
        QVERIFY(m_demo->start());
        QVERIFY(m_demo->loadDefaultSeed());
    }
    void cleanup() { m_demo.reset(); }

    void coldStartWithStoredSessionCatchesUpOnce()
    {
        AppFixture app(*m_demo);
        app.storeSession(QStringLiteral("alice"));
        app.start();
        QTRY_VERIFY(app.get<WsService>().clientId().has_value());
        QTRY_VERIFY(counts().history >= 1);
        settle();
        verifyOneCatchUp("cold start with a stored session:", 1);
    }

    // A closed page's script objects wait for the QML engine's collector, which may not run on
    // a quiet screen: a heap release collects them first. The object stands for such garbage:
    // owned by scripts, reachable from none.
    void heapReleaseCollectsScriptGarbage()
    {
        AppFixture app(*m_demo);
        app.start();
        auto* garbage = new QObject;
        QPointer<QObject> watched(garbage);
        QQmlEngine::setObjectOwnership(garbage, QQmlEngine::JavaScriptOwnership);
        Q_UNUSED(app.engine->qmlEngine()->newQObject(garbage));
        auto& memory = app.get<MemoryRelease>();
        QSignalSpy released(&memory, &MemoryRelease::released);
        memory.freed();
        app.clock->advance(MemoryRelease::kQuietMs);
        QCOMPARE(released.size(), 1);
        QTRY_VERIFY(!watched);
    }

    void signInCatchesUpOnce()
    {
        AppFixture app(*m_demo);
        app.start();
        QTRY_VERIFY(app.get<WsService>().clientId().has_value());
        settle();
        QCOMPARE(counts(), CatchUpCounts {});
        vt::test::await(app.get<SessionService>().login(
            QStringLiteral("alice"), QStringLiteral("alice-demo-1"), QString(), false));
        QTRY_VERIFY(counts().history >= 1);
        settle();
        verifyOneCatchUp("sign-in:", 1);

        // Signing out stops the connection; signing in again brings it back and catches up.
        vt::test::await(app.get<SessionService>().logout());
        QVERIFY(!app.get<SessionStore>().signedIn());
        settle();
        backend().clearRequests();
        vt::test::await(app.get<SessionService>().login(
            QStringLiteral("alice"), QStringLiteral("alice-demo-1"), QString(), false));
        QTRY_VERIFY(app.get<WsService>().clientId().has_value());
        QTRY_VERIFY(counts().history >= 1);
        settle();
        verifyOneCatchUp("sign-in after sign-out:", 1);
    }

    void accountSwitchCatchesUpOnce()
    {
        AppFixture app(*m_demo);
        startAliceThenBob(app);
        backend().clearRequests();

        const QString alice = m_demo->store().userByAccount(QStringLiteral("alice"))->id;
        QCOMPARE(vt::test::await(app.get<SessionService>().switchAccount(alice)),
            AccountSwitchResult::switched);
        QTRY_VERIFY(counts().history >= 1);
        settle();
        verifyOneCatchUp("account switch:", 0);
    }

    // Replies to what bob asked for arrive after the switch to alice emptied the store for
    // her: none of bob's rows is written into alice's store.
    void repliesOfTheLeftAccountAreNotStored_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("friend list") << kFriends;
        QTest::newRow("conversation list") << kContacts;
        QTest::newRow("history page") << kHistory;
        QTest::newRow("sent message") << kSend;
    }
    void repliesOfTheLeftAccountAreNotStored()
    {
        QFETCH(QString, path);
        AppFixture app(*m_demo);
        startAliceThenBob(app);
        const QString bob = idOf(u"bob"_qs);
        const QString carol = idOf(u"carol"_qs);
        const QList<Conversation> bobs
            = vt::test::await(app.get<ConversationDao>().allConversations());
        QVERIFY(!bobs.isEmpty());

        DemoMessage secret;
        secret.serverId = 990001;
        secret.msgId = QStringLiteral("left-account-msg");
        secret.from = carol;
        secret.to = bob;
        secret.content = QStringLiteral("for bob only");
        secret.sendTime = QDateTime::currentMSecsSinceEpoch();
        const QJsonObject row = m_demo->store().messageJson(secret, bob);
        const QJsonObject listed { { "id", "left-account-id" }, { "name", "Left" },
            { "is_group", 0 }, { "lastContent", "for bob only" },
            { "lastSendTime", secret.sendTime } };
        ScriptedReply held = ScriptedReply::envelope(0, QJsonArray { listed });
        if (path == kHistory) {
            held = ScriptedReply::envelope(0, QJsonArray { row });
        } else if (path == kSend) {
            held = ScriptedReply::envelope(0, row);
        }
        held.delayMs = 3000;
        backend().queueReply(path, held);
        const qsizetype asked = backend().requestsTo(path).size();
        QElapsedTimer sinceAsked;
        const auto ask = [&]() -> QCoro::Task<> {
            if (path == kFriends) {
                co_await app.get<ContactRepository>().syncFromServer();
            } else if (path == kContacts) {
                co_await app.get<ConversationRepository>().syncFromServer();
            } else if (path == kHistory) {
                co_await app.get<MessageRepository>().loadPage(carol, 0, 1);
            } else {
                const UserInfo me = *app.get<SessionStore>().state().user;
                co_await app.get<MessageSender>().sendText({}, QStringLiteral("to carol"),
                    bobs.first(), me, std::nullopt, [](const QString& key) { return key; });
            }
        };
        QCoro::Task<> reply = ask();
        QTRY_COMPARE(backend().requestsTo(path).size(), asked + 1);
        sinceAsked.start();

        QCOMPARE(vt::test::await(app.get<SessionService>().switchAccount(idOf(u"alice"_qs))),
            AccountSwitchResult::switched);
        QVERIFY2(sinceAsked.elapsed() < 3000, "the reply came before the switch");
        vt::test::await(std::move(reply));
        settle();

        const QList<Contact> contacts = vt::test::await(app.get<ContactDao>().allContacts());
        QVERIFY(std::none_of(contacts.cbegin(), contacts.cend(),
            [](const Contact& c) { return c.id() == u"left-account-id"; }));
        QVERIFY(
            !vt::test::await(app.get<ConversationDao>().findConversation(u"left-account-id"_qs)));
        for (const QString& where : { carol, bobs.first().id() }) {
            const QList<Message> stored
                = vt::test::await(app.get<MessageDao>().messagesFor(where, 200));
            QVERIFY(std::none_of(stored.cbegin(), stored.cend(),
                [](const Message& m) { return m.msgId() == u"left-account-msg"_qs; }));
        }
        // Alice's own lists came in meanwhile.
        QVERIFY(!vt::test::await(app.get<ConversationDao>().allConversations()).isEmpty());
    }

    // A message sent to the user after the sign-in but before the connection is up still
    // arrives: the catch-up waits for the connection.
    void messageBetweenSignInAndConnectionArrives()
    {
        AppFixture app(*m_demo);
        backend().refuseWebSockets = true;
        app.start();
        QTRY_VERIFY(backend().handshakeCount() >= 1);
        vt::test::await(app.get<SessionService>().login(
            QStringLiteral("carol"), QStringLiteral("carol-demo-3"), QString(), false));
        QVERIFY(app.get<SessionStore>().signedIn());

        const DemoMessage message = daveWritesToCarol(QStringLiteral("still there?"));

        QSignalSpy synced(&app.get<ChatSyncService>(), &ChatSyncService::missedMessagesSynced);
        backend().refuseWebSockets = false;
        const int handshakes = backend().handshakeCount();
        QVERIFY(advanceUntil(
            *app.clock, [&] { return backend().handshakeCount() != handshakes; }, 1000, 1000));
        QTRY_VERIFY(app.get<WsService>().clientId().has_value());
        QTRY_VERIFY_WITH_TIMEOUT(synced.count() >= 1, 10000);
        const auto stored = vt::test::await(app.get<MessageDao>().messagesFor(message.from, 20));
        QVERIFY(std::any_of(stored.begin(), stored.end(),
            [](const Message& m) { return m.content() == u"still there?"; }));
        settle();
        // The catch-up, and the conversation list's first frame.
        QCOMPARE(counts().contacts, 2);
    }

    // The engine goes while a catch-up page is on its way: the page fails with it, and the
    // pass ends without touching what went.
    void engineGoesDuringCatchUp()
    {
        daveWritesToCarol(QStringLiteral("unread while away"));
        ScriptedReply held = ScriptedReply::envelope(0, QJsonArray {});
        held.delayMs = 5000;
        backend().queueReply(kHistory, held);
        const qsizetype asked = backend().requestsTo(kHistory).size();
        {
            AppFixture app(*m_demo);
            app.storeSession(QStringLiteral("carol"));
            app.start();
            QTRY_VERIFY_WITH_TIMEOUT(backend().requestsTo(kHistory).size() > asked, 10000);
        }
        // The aborted reply resumes the pass after everything it held is gone.
        drainEvents();
        settle();
    }

    // The splash is what the window paints first; the route of the start-up follows.
    void splashIsTheFirstFrame()
    {
        AppFixture app(*m_demo);
        app.storeSession(QStringLiteral("alice"));
        QImage first;
        bool rootInFirstFrame = true;
        app.beforeStart = [&](QQuickWindow& window, Engine& engine) {
            onFirstFrame(window, [&] {
                rootInFirstFrame = engine.rootItem() != nullptr;
                first = window.grabWindow();
            });
        };
        app.start();
        QVERIFY(!first.isNull());
        QVERIFY(!rootInFirstFrame);
        QVERIFY(app.engine->splashItem() == nullptr); // replaced by the root
        // White page, the logo in the middle.
        QCOMPARE(first.pixelColor(5, 5), QColor(Qt::white));
        const QColor middle = first.pixelColor(first.width() / 2, first.height() / 2 - 40);
        QVERIFY2(middle != QColor(Qt::white), qPrintable(middle.name()));
        QTRY_COMPARE(app.get<AppRouter>().path(), u"/"_qs);
        QVERIFY(app.window->grabWindow() != first);
    }

    // The root's files are read while the splash's first frame is drawn, not after it.
    void rootLoadedWhileTheSplashIsDrawn()
    {
        LoadedQmlFiles files; // outlives the engine
        AppFixture app(*m_demo);
        QStringList atFirstFrame;
        bool framed = false;
        app.beforeStart = [&](QQuickWindow& window, Engine& engine) {
            engine.qmlEngine()->addUrlInterceptor(&files);
            onFirstFrame(window, [&] {
                framed = true;
                atFirstFrame = files.names();
            });
        };
        app.start();
        QVERIFY(framed);
        QVERIFY2(atFirstFrame.contains(u"Root.qml"_qs), qPrintable(atFirstFrame.join(u' ')));
        QVERIFY(app.engine->rootItem());
        QVERIFY(app.engine->splashItem() == nullptr);
        QTRY_COMPARE(app.get<AppRouter>().path(), u"/login"_qs);
    }

    // A start with no user stored opens on the sign-in page: its files are read while the
    // splash is drawn, before the route is known, and the splash's logo is kept for it. A
    // start with one does neither, and a stored user whose token has gone still reaches the
    // sign-in page.
    void signInPageReadAheadOnlyWithoutStoredUser_data()
    {
        QTest::addColumn<bool>("user");
        QTest::addColumn<bool>("token");
        QTest::addColumn<QString>("route");
        QTest::newRow("nothing stored") << false << false << u"/login"_qs;
        QTest::newRow("session stored") << true << true << u"/"_qs;
        QTest::newRow("user without token") << true << false << u"/login"_qs;
    }
    void signInPageReadAheadOnlyWithoutStoredUser()
    {
        QFETCH(bool, user);
        QFETCH(bool, token);
        QFETCH(QString, route);
        LoadedQmlFiles files; // outlives the engine
        AppFixture app(*m_demo);
        if (token) {
            app.storeSession(QStringLiteral("alice"));
        } else if (user) {
            const DemoUser& alice = *m_demo->store().userByAccount(QStringLiteral("alice"));
            QVERIFY(vt::test::await(app.prefs().saveUserInfo(m_demo->store().userInfoJson(alice))));
        }
        QStringList atFirstFrame;
        bool logoSharedAtFirstFrame = false;
        bool framed = false;
        app.beforeStart = [&](QQuickWindow& window, Engine& engine) {
            engine.qmlEngine()->addUrlInterceptor(&files);
            onFirstFrame(window, [&] {
                framed = true;
                atFirstFrame = files.names();
                logoSharedAtFirstFrame = RoundedImage::decodingShared();
            });
        };
        app.start();
        QVERIFY(framed);
        // The splash's logo is kept for the sign-in page only until the root is made.
        QCOMPARE(logoSharedAtFirstFrame, !user);
        QVERIFY(!RoundedImage::decodingShared());
        for (const QString& name : { u"LoginPage.qml"_qs, u"LoginWideLayout.qml"_qs }) {
            QVERIFY2(atFirstFrame.contains(name) == !user, qPrintable(atFirstFrame.join(u' ')));
        }
        QTRY_COMPARE(app.get<AppRouter>().path(), route);
        QVERIFY(app.engine->splashItem() == nullptr);
        if (route == u"/login") {
            QTRY_VERIFY2(files.names().contains(u"LoginWideLayout.qml"_qs),
                qPrintable(files.names().join(u' ')));
        } else {
            QVERIFY2(
                !files.names().contains(u"LoginPage.qml"_qs), qPrintable(files.names().join(u' ')));
        }
    }

    // The root is made inside the window at its size, so the sign-in page is laid out once,
    // for the window it is in: only the layout of that width is ever made.
    void signInPageLaidOutOnceForItsWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("neverMade");
        QTest::newRow("wide") << QSize(1280, 800) << u"LoginWideLayout.qml"_qs
                              << u"LoginNarrowLayout.qml"_qs;
        QTest::newRow("narrow") << QSize(600, 800) << u"LoginNarrowLayout.qml"_qs
                                << u"LoginWideLayout.qml"_qs;
    }
    void signInPageLaidOutOnceForItsWindow()
    {
        QFETCH(QSize, size);
        QFETCH(QString, made);
        QFETCH(QString, neverMade);
        LoadedQmlFiles files; // outlives the engine
        AppFixture app(*m_demo);
        app.beforeStart
            = [&](QQuickWindow&, Engine& engine) { engine.qmlEngine()->addUrlInterceptor(&files); };
        app.start(size);
        QTRY_COMPARE(app.get<AppRouter>().path(), u"/login"_qs);
        QTRY_VERIFY2(files.names().contains(made), qPrintable(files.names().join(u' ')));
        QVERIFY2(!files.names().contains(neverMade), qPrintable(files.names().join(u' ')));
        QCOMPARE(app.engine->rootItem()->size(), QSizeF(size));
    }

    // The keyring is asked before the first frame is presented, and the preference step
    // awaits that same opening instead of asking again.
    void keyringAskedWhileTheFirstFrameIsDrawn()
    {
        auto vault = std::make_shared<HeldVault>();
        std::unique_ptr<CredentialStore> store; // outlives the engine
        AppFixture app(*m_demo);
        store = std::make_unique<CredentialStore>(
            CredentialStore::Options { app.dir.filePath(QStringLiteral("held.ini")), vault });
        int loadsAtFirstFrame = -1;
        app.beforeStart = [&](QQuickWindow& window, Engine& engine) {
            engine.container().provide<CredentialStore>(store.get());
            onFirstFrame(window, [&] {
                loadsAtFirstFrame = vault->loads;
                vault->release();
            });
        };
        app.start();
        QCOMPARE(loadsAtFirstFrame, 1);
        QVERIFY(store->isOpen());
        QCOMPARE(vault->loads, 1);
        QTRY_COMPARE(app.get<AppRouter>().path(), u"/login"_qs);
    }

    // Every page sits in the host layers, outermost first.
    void rootLayersAroundEveryPage()
    {
        AppFixture app(*m_demo);
        app.start();
        auto* rootApp = app.engine->rootItem()->findChild<QQuickItem*>(u"rootApp"_qs);
        QVERIFY(rootApp);
        QCOMPARE(rootApp->property("maxFactor").toReal(), 1.3);
        auto* view = rootApp->property("routerView").value<QQuickItem*>();
        QVERIFY(view);
        QStringList layers;
        const QStringList known { u"CallHost"_qs, u"GroupCallMiniBarHost"_qs,
            u"GroupCallBannerHost"_qs, u"GroupCallPushHost"_qs, u"CallPushHost"_qs,
            u"NotificationHostLayer"_qs, u"DesktopShell"_qs, u"TextScaleClamp"_qs };
        for (QQuickItem* item = view->parentItem(); item; item = item->parentItem()) {
            // RootApp itself is the outermost layer (a TextScaleClamp).
            const QMetaObject* type
                = item == rootApp ? item->metaObject()->superClass() : item->metaObject();
            const QString name = QString::fromLatin1(type->className()).section(u'_', 0, 0);
            if (known.contains(name)) {
                layers << name;
            }
        }
        QCOMPARE(layers, known);
    }

    // The chosen language is the UI locale; a change of the system's languages is followed
    // while the choice follows the system.
    void languageIsTheUiLocale()
    {
        AppFixture app(*m_demo);
        app.beforeStart = [](QQuickWindow&, Engine& engine) {
            engine.container().override<SystemLocales, SettableSystemLocales>(
                std::make_unique<SettableSystemLocales>());
        };
        app.start();
        auto& system = static_cast<SettableSystemLocales&>(app.get<SystemLocales>());
        auto& locales = app.get<LocaleController>();
        QCOMPARE(locales.code(), u"en"_qs);
        QCOMPARE(QLocale().language(), QLocale::English);

        vt::test::await(locales.setLocale(u"fr"_qs));
        QCOMPARE(QLocale().language(), QLocale::French);
        QCOMPARE(app.engine->qmlEngine()->uiLanguage(), u"fr"_qs);

        // An explicit choice ignores the system; following the system follows its changes.
        system.languages = { u"de-DE"_qs };
        QEvent first(QEvent::LocaleChange);
        QCoreApplication::sendEvent(qApp, &first);
        negativeCheckPause(50); // proves the explicit choice stays
        QCOMPARE(locales.code(), u"fr"_qs);
        vt::test::await(locales.setSystem());
        QCOMPARE(locales.code(), u"de"_qs);
        system.languages = { u"ja-JP"_qs };
        QEvent change(QEvent::LocaleChange);
        QCoreApplication::sendEvent(qApp, &change);
        QTRY_COMPARE(locales.code(), u"ja"_qs);
        QCOMPARE(QLocale().language(), QLocale::Japanese);
        QLocale::setDefault(QLocale::c());
    }

    // A message that arrives while the window is not active raises no desktop notification:
    // as on the Windows build the session's notification service is never called, in front
    // or away; the message waits in the list with its unread count. A tap that a platform's
    // presenter reports still opens that chat.
    void noDesktopNotificationWhileAway()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            QSKIP("no session bus (run under scripts/with-session-bus)");
        }
        FakeNotificationServer server;
        QVERIFY(server.registerOn(bus));
        const auto release = qScopeGuard([&] {
            bus.unregisterService(u"org.freedesktop.Notifications"_qs);
            bus.unregisterObject(u"/org/freedesktop/Notifications"_qs);
        });

        AppFixture app(*m_demo);
        app.storeSession(QStringLiteral("alice"));
        app.start();
        QTRY_VERIFY(app.get<WsService>().clientId().has_value());
        QTRY_VERIFY(!m_demo->connectionsOf(idOf(u"alice"_qs)).isEmpty());
        settle();

        app.window->requestActivate();
        QTRY_VERIFY(app.window->isActive());
        QTRY_VERIFY(app.get<AppForeground>().value());
        sendAs(u"bob"_qs, idOf(u"alice"_qs), u"in front"_qs);
        settle();

        // Another window takes the focus.
        QWindow elsewhere;
        elsewhere.resize(200, 200);
        elsewhere.show();
        elsewhere.requestActivate();
        QTRY_VERIFY(!app.window->isActive());
        QTRY_VERIFY(!app.get<AppForeground>().value());
        auto& conversations = app.get<ConversationRepository>();
        const auto before = vt::test::await(conversations.find(idOf(u"bob"_qs)));
        QVERIFY(before.has_value());
        sendAs(u"bob"_qs, idOf(u"alice"_qs), u"are you there?"_qs);
        QTRY_VERIFY([&] {
            const auto now = vt::test::await(conversations.find(idOf(u"bob"_qs)));
            return now && now->unread() == before->unread() + 1;
        }());
        vt::test::negativeCheckPause(200); // a call on the bus would have arrived by now
        QVERIFY(server.shown.isEmpty());
        QVERIFY(server.closed.isEmpty());

        Q_EMIT app.get<MessageNotificationPresenter>().activated(idOf(u"bob"_qs));
        QTRY_COMPARE(app.get<AppRouter>().path(), u"/message/chat"_qs);
        QCOMPARE(app.get<AppRouter>().location(), u"/message/chat?id="_qs + idOf(u"bob"_qs));
        QTRY_VERIFY(app.window->isActive());
    }

    // The session's hooks do their work in the app: push registration at start, and an
    // account switch stops voice playback and deletes the chat backgrounds of the account it
    // leaves.
    void sessionHooksDoTheirWork()
    {
        LogCapture log;
        AppFixture app(*m_demo);
        app.storeSession(QStringLiteral("alice"));
        app.start();
        QTRY_VERIFY(app.get<WsService>().clientId().has_value());
        QTRY_VERIFY(app.get<PushRegistrar>().runs() >= 1);
        QCOMPARE(log.count(u"[推送] 这台设备没有推送通道，跳过设备标识登记"_qs), 1);
        settle();
        vt::test::await(app.get<SessionService>().login(
            QStringLiteral("bob"), QStringLiteral("bob-demo-2"), QString(), false));
        settle();

        // Bob's account has a chat background and a voice message playing (its download is
        // held).
        QTRY_VERIFY(app.get<WsService>().clientId().has_value());
        QTRY_VERIFY(!m_demo->connectionsOf(idOf(u"bob"_qs)).isEmpty());

        auto& backgrounds = app.get<ChatBackgroundRepository>();
        QVERIFY(QDir().mkpath(backgrounds.folder()));
        const QString picture = backgrounds.folder() + u"/"_qs
            + ChatBackgroundRepository::fileStemOf(idOf(u"alice"_qs)) + u".png"_qs;
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();
        QVERIFY(vt::test::await(app.prefs().saveChatBackground(idOf(u"alice"_qs), picture)));
        ScriptedReply held = ScriptedReply::envelope(0);
        held.delayMs = 20000;
        backend().setReply(u"/voice/held.m4a"_qs, held);
        auto& voice = app.get<VoicePlayerNotifier>();
        voice.toggle(backend().apiBase() + u"/voice/held.m4a"_qs);
        QVERIFY(!voice.playingUrl().isEmpty());

        QCOMPARE(vt::test::await(app.get<SessionService>().switchAccount(idOf(u"alice"_qs))),
            AccountSwitchResult::switched);
        QVERIFY(voice.playingUrl().isEmpty());
        QVERIFY(!QFile::exists(picture));
        QVERIFY(backgrounds.load(idOf(u"alice"_qs)).image.isEmpty());
        QVERIFY(log.count(u"[推送] 没拿到设备标识（推送通道不可用？），这次不登记"_qs) >= 2);
    }

    // A re-login notice ends the session through the sign-out: the connection stops and the
    // remembered account no longer holds the dead token.
    void reloginNoticeSignsOut()
    {
        AppFixture app(*m_demo);
        app.storeSession(QStringLiteral("alice"));
        app.start();
        QTRY_VERIFY(app.get<WsService>().clientId().has_value());
        settle();
        vt::test::await(app.get<SessionService>().login(
            QStringLiteral("alice"), QStringLiteral("alice-demo-1"), QString(), false));
        const QString alice = idOf(u"alice"_qs);
        QVERIFY(!app.get<SavedAccountsStore>().byId(alice)->authToken.isEmpty());

        app.get<NoticeBus>().requireRelogin(u"登录已过期"_qs);
        QTRY_VERIFY(!app.get<SessionStore>().signedIn());
        QTRY_COMPARE(app.get<AppRouter>().path(), u"/login"_qs);
        QVERIFY(!app.get<WsService>().clientId().has_value());
        QTRY_VERIFY(app.get<SavedAccountsStore>().byId(alice)->authToken.isEmpty());
    }

    // The music service as the engine builds it: its store is made at start-up, its client
    // goes to the configured address, a refused session is signed in again once, and the
    // session token stays in the credential vault.
    void musicServiceThroughTheEngine()
    {
        qputenv("VANTORELL_TUNORA_URL", m_demo->loopback().apiBase().toUtf8());
        const auto unset = qScopeGuard([] { qunsetenv("VANTORELL_TUNORA_URL"); });
        AppFixture app(*m_demo);
        app.start();
        QVERIFY(app.container().has<TunoraStore>());
        TunoraRepository& music = app.get<TunoraRepository>();
        QVERIFY(music.isConfigured());
        QCOMPARE(vt::test::await(music.songDetail(1001)).songName, u"灯塔"_qs);
        QCOMPARE(m_demo->music().logins(), 1);
        m_demo->music().failNext(u"/v1/music/detail"_qs, DemoMusic::Failure::code401);
        QCOMPARE(vt::test::await(music.songDetail(1004)).songName, u"向北"_qs);
        QCOMPARE(m_demo->music().logins(), 2);
        QCOMPARE(app.requests(u"/v1/music/detail"_qs), 3);
        const QString token = app.get<TunoraStore>().token().value_or(QString());
        QVERIFY(!token.isEmpty());
        QCOMPARE(app.vault->contents().value(TunoraStore::kToken), token);
        QVERIFY(!app.prefs().keys().contains(TunoraStore::kToken));
        QVERIFY(app.prefs().keys().contains(TunoraStore::kAnonymousId));
    }

    // The news reader as the engine builds it: the list fetches the configured feeds (the
    // demo backend's twelve) on first read, caches the merged list and finds covers on the
    // article pages; a second engine on the same preferences starts from that cache.
    void newsReaderThroughTheEngine()
    {
        const QStringList keys = DemoNews::keys();
        for (const QString& key : keys) {
            qputenv(("VANTORELL_NEWS_FEED_" + key.toUpper()).toLatin1().constData(),
                m_demo->news().feedUrl(key).toUtf8());
        }
        const auto unset = qScopeGuard([keys] {
            for (const QString& key : keys) {
                qunsetenv(("VANTORELL_NEWS_FEED_" + key.toUpper()).toLatin1().constData());
            }
        });
        AppFixture app(*m_demo);
        app.start();
        NewsListController& list = app.get<NewsListController>();
        QTRY_VERIFY_WITH_TIMEOUT(
            list.status() == NewsListController::Status::Ready && !list.updating(), 20000);
        QCOMPARE(list.data()->result.articles.size(), 12 * DemoNews::kItemsPerFeed);
        QCOMPARE(app.get<NewsStore>().cachedArticles().size(), 12 * DemoNews::kItemsPerFeed);
        for (const QString& key : keys) {
            QCOMPARE(app.requests(DemoNews::feedPath(key)), 1);
        }
        NewsArticle page;
        for (const NewsArticle& a : list.data()->result.articles) {
            if (a.source == u"infoq" && a.link.endsWith(u"/4.html")) {
                page = a;
            }
        }
        NewsCoversService& covers = app.get<NewsCoversService>();
        covers.ensure({ page });
        QTRY_VERIFY(covers.covers().contains(page.id));
        QCOMPARE(covers.covers().value(page.id),
            m_demo->loopback().apiBase() + u"/demo/media/"_qs
                + DemoNews::coverName(u"infoq"_qs, 4));
        QVERIFY(!list.isStale());
        // Marked read through the engine, kept in the preferences.
        vt::test::await(list.markRead(page.id));
        QVERIFY(app.get<NewsRepository>().readIds().contains(page.id));
    }

    // Without an address the music service is not configured and nothing is sent.
    void musicServiceWithoutAddress()
    {
        qunsetenv("VANTORELL_TUNORA_URL");
        AppFixture app(*m_demo);
        app.start();
        TunoraRepository& music = app.get<TunoraRepository>();
        QVERIFY(!music.isConfigured());
        try {
            vt::test::await(music.songDetail(1001));
            QFAIL("a request without an address");
        } catch (const UnknownApiException&) {
        }
        for (const RecordedRequest& r : m_demo->loopback().requests()) {
            QVERIFY2(!r.path.startsWith(u"/v1/"), qPrintable(r.path));
        }
    }

    // A token the server rejects while several requests are under way: every reply says the
    // session has ended, and the client signs out once (one sign-out post, one toast).
    void rejectedTokenSignsOutOnce()
    {
        AppFixture app(*m_demo);
        app.storeSession(QStringLiteral("alice"));
        app.start();
        QTRY_VERIFY(app.get<WsService>().clientId().has_value());
        settle();
        const QString token = app.prefs().authToken().value_or(QString());
        QVERIFY(!token.isEmpty());
        m_demo->store().revokeToken(token);
        backend().clearRequests();
        int relogins = 0;
        QObject::connect(&app.get<NoticeBus>(), &NoticeBus::noticePosted, &app.get<NoticeBus>(),
            [&relogins](const AppNotice& n) {
                relogins += std::holds_alternative<ReloginNotice>(n) ? 1 : 0;
            });

        auto& api = app.get<ApiClient>();
        std::vector<QCoro::Task<ApiResponse>> calls;
        for (const QString& path : { kContacts, kFriends, kGroups }) {
            calls.push_back(api.post(path));
        }
        QTRY_VERIFY(!app.get<SessionStore>().signedIn());
        QTRY_COMPARE(app.get<AppRouter>().path(), u"/login"_qs);
        settle();
        QVERIFY(relogins >= 1); // each reply that carried the current token says so
        QCOMPARE(backend().requestsTo(u"/common/Pub/logout"_qs).size(), 1);
        QVERIFY(!app.get<WsService>().clientId().has_value());
    }
};

VT_TEST_MAIN(TestAppComposition)
#include "test_app_composition.moc"
