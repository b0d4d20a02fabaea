#include "composition/composition.h"
#include "composition/features.h"

#include "core/util/service_container.h"
#include "domain/chat/message_sender.h"
#include "domain/chat_sync/chat_sync_service.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_page_factory.h"

namespace vt {

void registerChatFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    // The chat page gets its controller and its message window.
    app.pageWith(QStringLiteral("/message/chat"), Composition::qml("Chat", "ChatPage"),
        [](ServiceContainer& services, const QVariantMap& args) {
            ChatController* controller = ChatPageFactory::create(services,
                args.value(QStringLiteral("conversationId")).toString(),
                args.value(QStringLiteral("embedded")).toBool(), nullptr);
            return QVariantMap {
                { QStringLiteral("controller"), QVariant::fromValue(controller) },
                { QStringLiteral("messages"), QVariant::fromValue(controller->messages()) },
            };
        });
    // The sender first: its start fails the sends left "going".
    app.onStartup(
        StartupHooks::Stage::Session, QStringLiteral("chatSync"), [&s]() -> QCoro::Task<> {
            s.get<MessageSender>();
            s.get<ChatSyncService>().start();
            co_return;
        });
    app.onSession(SessionHooks::Point::SignedOut, QStringLiteral("chatLoggedOut"),
        [&s] { return s.get<ChatSyncService>().onLoggedOut(); });
    app.onSession(SessionHooks::Point::SignedIn, QStringLiteral("chatCatchUp"),
        [&s] { return s.get<ChatSyncService>().catchUp(); });
}

} // namespace vt
