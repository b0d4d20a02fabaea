#pragma once

#include "core/ws/ws_event.h"
#include "data/model/message.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace vt {

class AuthApi;
class ContactRepository;
class ConversationRepository;
class MessageRepository;
class PeerPresenceHooks;
class SessionStore;
class WsService;

// The chat, contact and group events the backend pushes besides messages: presence, pin and
// mute flags, recalls, new contacts and groups, renames and removals.
class ChatEventHandlers : public QObject {
    Q_OBJECT
public:
    struct Services {
        WsService& ws;
        SessionStore& session;
        ConversationRepository& conversations;
        ContactRepository& contacts;
        MessageRepository& messages;
        AuthApi& auth;
        // The call subsystem's presence hooks when one is installed (null: none), asked at
        // each presence event.
        std::function<PeerPresenceHooks*()> presence;
    };

    explicit ChatEventHandlers(Services services, QObject* parent = nullptr);

    QCoro::Task<> onOnline(const WsEvent& event);
    QCoro::Task<> onSetChatTop(const WsEvent& event);
    QCoro::Task<> onSetIsNotice(const WsEvent& event);
    QCoro::Task<> onUndo(const WsEvent& event);
    QCoro::Task<> onAppendContact(const WsEvent& event);
    QCoro::Task<> onAddGroup(const WsEvent& event);
    QCoro::Task<> onEditGroupName(const WsEvent& event);
    QCoro::Task<> onRemoveGroup(const WsEvent& event);
    QCoro::Task<> onRemoveUser(const WsEvent& event);
    // Binds the websocket connection to a group's broadcast; quiet on failure.
    QCoro::Task<> bindGroupClient(QString groupId);

private:
    QCoro::Task<> removeGroupLocally(QString groupId);

    WsService& m_ws;
    SessionStore& m_session;
    ConversationRepository& m_conversations;
    ContactRepository& m_contacts;
    MessageRepository& m_messages;
    AuthApi& m_auth;
    std::function<PeerPresenceHooks*()> m_presence;
};

} // namespace vt
