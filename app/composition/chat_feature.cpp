#include "composition/composition.h"
#include "composition/features.h"

#include "core/util/service_container.h"
#include "domain/chat/message_sender.h"
#include "domain/chat_repo/search_repository.h"
#include "domain/chat_sync/chat_sync_service.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_page_factory.h"
#include "features/chat/chat_record_controller.h"
#include "features/home/home_pages.h"

namespace vt {

void registerChatFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    // The chat page gets its controller and its message window. It shows in the home shell's
    // chat slot: the chat route's screen puts it in the desktop frame's pane or alone.
    s.get<HomePages>().set(QStringLiteral("chat"),
        { Composition::qml("Chat", "ChatPage"), {}, [&s](const QVariantMap& args) {
             ChatController* controller = ChatPageFactory::create(s,
                 args.value(QStringLiteral("conversationId")).toString(),
                 args.value(QStringLiteral("embedded")).toBool(), nullptr);
             return QVariantMap {
                 { QStringLiteral("conversationId"), controller->conversationId() },
                 { QStringLiteral("controller"), QVariant::fromValue(controller) },
                 { QStringLiteral("messages"), QVariant::fromValue(controller->messages()) },
             };
         } });
    // The server-side search of one conversation's history.
    app.page(QStringLiteral("/message/record"), Composition::qml("Chat", "ChatRecordPage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            return new ChatRecordController(args.value(QStringLiteral("conversationId")).toString(),
                args.value(QStringLiteral("isGroup")).toInt(), ChatServices::from(c),
                c.get<SearchRepository>());
        });
    app.onStartup(
        StartupHooks::Stage::Session, QStringLiteral("chatSync"), [&s]() -> QCoro::Task<> {
            s.get<ChatSyncService>().start();
            co_return;
        });
    app.onSession(SessionHooks::Point::SignedOut, QStringLiteral("chatLoggedOut"),
        [&s] { return s.get<ChatSyncService>().onLoggedOut(); });
    app.onSession(
        SessionHooks::Point::SignedIn, QStringLiteral("chatCatchUp"), [&s]() -> QCoro::Task<> {
            // The sender first: its start fails the sends left "going". Nothing is sent before
            // a sign-in, so the sign-in page does not open the database for it.
            s.get<MessageSender>();
            // Only when the connection is up; otherwise its connected edge starts the
            // catch-up.
            s.get<ChatSyncService>().catchUpIfLive();
            co_return;
        });
}

} // namespace vt
