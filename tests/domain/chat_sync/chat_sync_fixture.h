/*
 * Runs the client's registered services against a demo backend over a loopback connection, for
 * tests of chat synchronisation. Construction starts the backend and replaces chosen services with
 * ones a test can control or inspect; signing in and connecting wait for startSignedIn(). From
 * then on a test injects traffic through send(), deliver() or pushEvent() and reads the result
 * from the client's own database, the alert counter or the recording presenter. Reconnection is
 * driven by a manual clock, which the test has to advance.
 */
#pragma once

#include "demo_people.h"

// The database's row helpers look qHash up where they are defined: before the model headers.
#include "composition/services/services.h"
#include "data/db/conversation_dao.h"
#include "data/db/message_dao.h"

#include "await.h"
#include "core/audio/message_alerter.h"
#include "core/config/app_config.h"
#include "core/platform/app_foreground.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/util/service_container.h"
#include "core/ws/ws_service.h"
#include "data/model/user_info.h"
#include "data/store/session_store.h"
#include "demo_backend.h"
#include "domain/chat_sync/chat_sync_service.h"
#include "manual_clock.h"
#include "prefs.h"
#include "recording_presenter.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace vt::test {

inline const QString dave = QStringLiteral("10004");
inline const QString productGroup = QStringLiteral("group-1");

// Counts alerts instead of playing the sound.
class CountingAlerter final : public MessageAlerter {
    Q_OBJECT
public:
    int alerts = 0;
    // Both flags are ignored: each call adds one and completes without suspending, so the count is
    // current as soon as the call returns.
    QCoro::Task<> alert(bool, bool) override
    {
        ++alerts;
        co_return;
    }
    void dispose() override { }
    [[nodiscard]] bool isPlaying() const override { return false; }
};

// The demo backend with alice signed in on a fresh store, her connection bound as soon as
// it opens (as the session's bindUid would), and the chat synchronisation started.
struct ChatSyncFixture {
    DemoBackend demo;
    QTemporaryDir dir;
    // Ownership stays here and the container gets only a raw pointer, so this must outlive the
    // container.
    std::unique_ptr<CredentialStore> prefs;
    std::unique_ptr<ServiceContainer> container;
    // This pointer and the next two refer to objects held by the container and dangle once it is
    // reset.
    ManualClock* clock = nullptr;
    CountingAlerter* alerter = nullptr;
    AppForeground* foreground = nullptr;
    QMetaObject::Connection binder;

    ChatSyncFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(demo.loadDefaultSeed());
        QVERIFY(demo.start());
        qputenv("VANTORELL_CA_FILE", demo.loopback().caFile().toUtf8());
        prefs = vt::test::openPrefs(dir.filePath(QStringLiteral("prefs.ini")));
        container = std::make_unique<ServiceContainer>();
        // The defaults are registered first so that the overrides below replace them.
        vt::registerServices(*container);
        container->provide<CredentialStore>(prefs.get());
        clock = &container->override<Clock, ManualClock>(std::make_unique<ManualClock>());
        container->override<AppConfig>(
            std::make_unique<AppConfig>(demo.loopback().host(), QString()));
        // The database lives in the temporary directory, so no data carries over from one fixture
        // to the next.
        container->override<AppDatabase>(std::make_unique<AppDatabase>(dir.path()));
        alerter = &container->override<MessageAlerter, CountingAlerter>(
            std::make_unique<CountingAlerter>());
        foreground = &container->override<AppForeground>(std::make_unique<AppForeground>(true));
        container->override<MessageNotificationPresenter>(
            std::make_unique<vt::test::RecordingPresenter>());
        // The connection stays in place for the fixture's whole life, so a socket opened by a
        // reconnect is bound to alice just like the first one.
        binder = QObject::connect(&demo.loopback(), &LoopbackBackend::clientConnected, &demo,
            [this](int connection) { demo.bind(connection, alice); });
    }
    ~ChatSyncFixture()
    {
        // The binder goes first because its lambda uses this fixture. The container follows while
        // the backend, the preferences and the temporary directory still exist.
        QObject::disconnect(binder);
        container.reset();
    }

    [[nodiscard]] ChatSyncService& sync() const { return container->get<ChatSyncService>(); }
    [[nodiscard]] WsService& ws() const { return container->get<WsService>(); }
    [[nodiscard]] SessionStore& session() const { return container->get<SessionStore>(); }
    [[nodiscard]] AppDatabase& db() const { return container->get<AppDatabase>(); }
    [[nodiscard]] vt::test::RecordingPresenter& presenter() const
    {
        // The cast holds because the constructor installed a RecordingPresenter under this
        // interface; overriding it with another type would break it.
        return static_cast<vt::test::RecordingPresenter&>(
            container->get<MessageNotificationPresenter>());
    }

    // Signs alice in, starts the synchronisation and the connection, and waits for the first
    // catch-up to end.
    void startSignedIn()
    {
        session().applyLogin(UserInfo::fromJson(QJsonObject {
                                 { QStringLiteral("user_id"), alice },
                                 { QStringLiteral("account"), QStringLiteral("alice") },
                                 { QStringLiteral("realname"), QStringLiteral("陈晓雨") },
                             }),
            QStringLiteral("demo-token-alice"));
        // The spy must exist before anything starts, or an early signal would be missed and the
        // wait below would time out.
        QSignalSpy synced(&sync(), &ChatSyncService::missedMessagesSynced);
        sync().start();
        ws().start();
        QTRY_VERIFY_WITH_TIMEOUT(synced.count() >= 1, 10000);
        // Pushes are addressed by user, so a test may send only once the backend has a connection
        // bound to alice.
        QTRY_VERIFY(!demo.connectionsOf(alice).isEmpty());
    }

    // Cuts alice's connection, lets the client notice and reconnect.
    void dropAndReconnect()
    {
        demo.loopback().dropAllConnections();
        // Without this wait the status could still read connected, and the loop in reconnect()
        // would end before it had begun.
        QTRY_VERIFY(ws().status() != WsStatus::connected);
        reconnect();
    }
    // Walks the clock on (the backoff may be announced more than once for one loss) until
    // the connection is back.
    void reconnect()
    {
        // At most 400 steps of 250 are taken, 100000 on the manual clock; small steps let the loop
        // stop soon after the connection returns.
        for (int i = 0; i < 400 && ws().status() != WsStatus::connected; ++i) {
            clock->advance(250);
            // An attempt under way ends (connected, or waiting again) before time moves on.
            QTRY_VERIFY_WITH_TIMEOUT(ws().status() != WsStatus::connecting, 10000);
        }
        // The loop also ends when its steps run out, so the status is checked once more.
        QVERIFY(ws().status() == WsStatus::connected);
    }

    // A message stored by the backend and pushed as the backend pushes it.
    const DemoMessage& send(
        const QString& from, const QString& to, const QString& content, const QStringList& at = {})
    {
        DemoMessage m;
        m.from = from;
        // The recipient's prefix picks the kind of chat: "group-1" makes a group message, "10004"
        // a direct one.
        m.isGroup = to.startsWith(u"group-");
        m.to = to;
        m.content = content;
        m.at = at;
        const DemoMessage& stored = demo.store().addMessage(m);
        deliver(stored);
        return stored;
    }
    void deliver(const DemoMessage& m)
    {
        // The frame is rebuilt for each participant because the message body and the contact info
        // both depend on who is looking.
        for (const QString& participant : demo.store().participants(m)) {
            demo.pushToUser(participant, frameOf(m, participant));
        }
    }
    [[nodiscard]] QJsonObject frameOf(const DemoMessage& m, const QString& viewer)
    {
        QJsonObject data = demo.store().messageJson(m, viewer);
        data.insert(QStringLiteral("contactInfo"),
            demo.store().contactInfoJson(viewer, m.conversationFor(viewer)));
        return QJsonObject {
            { QStringLiteral("type"),
                m.isGroup ? QStringLiteral("group") : QStringLiteral("simple") },
            { QStringLiteral("data"), data },
        };
    }
    void pushEvent(const QString& type, const QJsonObject& data, const QJsonObject& top = {})
    {
        // The type and data are inserted after copying top, so they replace any keys of the same
        // name in it.
        QJsonObject frame = top;
        frame.insert(QStringLiteral("type"), type);
        frame.insert(QStringLiteral("data"), data);
        demo.loopback().push(frame);
    }

    // Reads what the client has stored, not what the backend holds. It does not wait for a pushed
    // frame to be processed, so a test should poll after a push.
    [[nodiscard]] std::optional<Conversation> conversation(const QString& id) const
    {
        return vt::test::await(ConversationDao(db()).findConversation(id));
    }
    [[nodiscard]] QList<Message> messages(const QString& id) const
    {
        return vt::test::await(MessageDao(db()).messagesFor(id, 100000));
    }
    [[nodiscard]] std::optional<Message> message(
        const QString& conversationId, qint64 serverId) const
    {
        return vt::test::await(MessageDao(db()).findMessage(conversationId, serverId));
    }
};

} // namespace vt::test
