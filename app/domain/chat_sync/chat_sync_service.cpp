#include "domain/chat_sync/chat_sync_service.h"

#include "core/ws/ws_service.h"
#include "data/repo/contact_repository.h"

#include <QPointer>

namespace vt {

namespace {

// A handler of `target` for the router: nothing once the target is gone.
template <typename T>
WsRouter::Handler bound(T* target, QCoro::Task<> (T::*handler)(const WsEvent&))
{
    return [self = QPointer<T>(target), handler](const WsEvent& event) -> QCoro::Task<> {
        if (self) {
            co_await (self->*handler)(event);
        }
    };
}

} // namespace

ChatSyncService::ChatSyncService(Services services)
    : m_ws(services.ws)
    , m_contacts(services.contacts)
    , m_catchUp(ChatCatchUp::Services { services.ws, services.session, services.conversations,
          services.contacts, services.messages, services.db })
    , m_events(ChatEventHandlers::Services { services.ws, services.session, services.conversations,
          services.contacts, services.messages, services.auth, std::move(services.presence) })
    , m_incoming(IncomingMessagePipeline::Services { services.messages, services.conversations,
          services.notifier, services.session, services.hidden, services.db, services.clock })
{
    connect(&m_catchUp, &ChatCatchUp::missedMessagesSynced, this,
        &ChatSyncService::missedMessagesSynced);
    // Direct: the status reaches here before the new connection's first frame is handled.
    connect(&m_ws, &WsService::statusChanged, this, [this](WsStatus status) {
        if (status == WsStatus::connected) {
            m_incoming.connectionOpened();
        }
    });
}

ChatSyncService::~ChatSyncService() = default;

void ChatSyncService::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    const auto message = bound(&m_incoming, &IncomingMessagePipeline::onMessage);
    // Messages are decoded whole on the pipeline's own thread, which refuses a frame that is
    // not what its quick look said: the socket's thread need not check them first.
    m_ws.client().setLateCheckedTypes({ QStringLiteral("simple"), QStringLiteral("group") });
    const auto event = [this](QCoro::Task<> (ChatEventHandlers::*handler)(const WsEvent&)) {
        return bound(&m_events, handler);
    };
    m_ws.router().registerAll({
        { QStringLiteral("simple"), message },
        { QStringLiteral("group"), message },
        { QStringLiteral("isOnline"), event(&ChatEventHandlers::onOnline) },
        { QStringLiteral("setChatTop"), event(&ChatEventHandlers::onSetChatTop) },
        { QStringLiteral("setIsNotice"), event(&ChatEventHandlers::onSetIsNotice) },
        { QStringLiteral("undoMessage"), event(&ChatEventHandlers::onUndo) },
        { QStringLiteral("appendContact"), event(&ChatEventHandlers::onAppendContact) },
        { QStringLiteral("addGroup"), event(&ChatEventHandlers::onAddGroup) },
        { QStringLiteral("editGroupName"), event(&ChatEventHandlers::onEditGroupName) },
        { QStringLiteral("removeGroup"), event(&ChatEventHandlers::onRemoveGroup) },
        { QStringLiteral("removeUser"), event(&ChatEventHandlers::onRemoveUser) },
    });
    m_catchUp.start();
}

QCoro::Task<> ChatSyncService::onLoggedOut()
{
    m_catchUp.forgetUser();
    co_await m_contacts.clear();
}

} // namespace vt
