#pragma once

#include "../chat_sync/chat_sync_fixture.h"
#include "composition/services/services.h"
#include "core/util/service_container.h"

namespace vt::test {

// Another member's own client on the same demo backend: its own store, container and
// connection, signed in as `user`. The fixture's connections are bound by the order they
// open, so the caller's binder must hand this one to `user` (see bindNextTo).
struct SecondClient {
    QTemporaryDir dir;
    std::unique_ptr<CredentialStore> prefs;
    std::unique_ptr<ServiceContainer> container;

    SecondClient(DemoBackend& demo, const QString& user, const QString& token)
    {
        prefs = openPrefs(dir.filePath(QStringLiteral("prefs.ini")));
        container = std::make_unique<ServiceContainer>();
        vt::registerServices(*container);
        container->provide<CredentialStore>(prefs.get());
        container->override<Clock, ManualClock>(std::make_unique<ManualClock>());
        container->override<AppConfig>(
            std::make_unique<AppConfig>(demo.loopback().host(), QString()));
        container->override<AppDatabase>(std::make_unique<AppDatabase>(dir.path()));
        container->override<MessageAlerter, CountingAlerter>(std::make_unique<CountingAlerter>());
        container->override<AppForeground>(std::make_unique<AppForeground>(false));
        container->get<SessionStore>().applyLogin(
            UserInfo::fromJson(QJsonObject { { QStringLiteral("user_id"), user } }), token);
    }
    ~SecondClient() { container.reset(); }

    // Starts the synchronisation and the connection, and waits for the first catch-up.
    void start()
    {
        auto& sync = container->get<ChatSyncService>();
        QSignalSpy synced(&sync, &ChatSyncService::missedMessagesSynced);
        sync.start();
        container->get<WsService>().start();
        QTRY_VERIFY_WITH_TIMEOUT(synced.count() >= 1, 10000);
    }

    [[nodiscard]] std::optional<Conversation> conversation(const QString& id) const
    {
        return await(ConversationDao(container->get<AppDatabase>()).findConversation(id));
    }
};

} // namespace vt::test
