#pragma once

#include "core/util/owned_task.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class AppI18n;
class AppRouter;
class BackgroundHealth;
class CallBusy;
class CallController;
class ChatConversation;
class ChatWindowController;
class ConversationRepository;
class CredentialStore;
class GroupCallBusy;
class GroupCallPresenceTracker;
class GroupCallSessionBoard;
class NoticeBus;
class PermissionGuide;
class SessionStore;

// A chat page's header and the actions it starts: the title and presence, the back badge, the
// group-call bar, the calls, and the detail, record search and information panel entries.
class ChatHeaderController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the chat page factory")
    Q_PROPERTY(QString conversationId READ conversationId CONSTANT)
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
    // The page shows a composer (a stored conversation that is not the system one).
    Q_PROPERTY(bool hasComposer READ hasComposer NOTIFY conversationChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY conversationChanged)
    // The stored conversation has been read once (exists is meaningful).
    Q_PROPERTY(bool loaded READ loaded NOTIFY conversationChanged)
    Q_PROPERTY(QString title READ title NOTIFY conversationChanged)
    Q_PROPERTY(int kind READ kind NOTIFY conversationChanged)
    Q_PROPERTY(bool online READ online NOTIFY conversationChanged)
    Q_PROPERTY(bool peerCallAllowed READ peerCallAllowed NOTIFY conversationChanged)
    Q_PROPERTY(bool showCallButton READ showCallButton NOTIFY conversationChanged)
    Q_PROPERTY(QString backBadge READ backBadge NOTIFY backBadgeChanged)
    Q_PROPERTY(QString groupCallLabel READ groupCallLabel NOTIFY groupCallChanged)
    Q_PROPERTY(QString groupCallAction READ groupCallAction NOTIFY groupCallChanged)
public:
    struct Services {
        ConversationRepository& conversations;
        SessionStore& session;
        AppI18n& i18n;
        AppRouter& router;
        NoticeBus& notices;
        CallBusy& callBusy;
        GroupCallBusy& groupCallBusy;
        CallController& calls;
        GroupCallPresenceTracker& groupCallPresence;
        GroupCallSessionBoard& groupCallSessions;
        PermissionGuide& permissions;
        BackgroundHealth& health;
        const CredentialStore& prefs;
    };

    // `window` gives the back badge its unread count at entry.
    ChatHeaderController(ChatConversation& conversation, const ChatWindowController& window,
        bool embedded, Services services, QObject* parent = nullptr);

    [[nodiscard]] const QString& conversationId() const;
    [[nodiscard]] bool embedded() const { return m_embedded; }
    [[nodiscard]] bool hasComposer() const;
    [[nodiscard]] bool exists() const;
    [[nodiscard]] bool loaded() const;
    [[nodiscard]] QString title() const;
    // 0 one-to-one, 1 group, 2 system; 0 when missing.
    [[nodiscard]] int kind() const;
    [[nodiscard]] bool online() const;
    [[nodiscard]] bool peerCallAllowed() const;
    [[nodiscard]] bool showCallButton() const;
    [[nodiscard]] QString backBadge() const;
    [[nodiscard]] QString groupCallLabel() const;
    [[nodiscard]] QString groupCallAction() const;

    Q_INVOKABLE void goBack();
    Q_INVOKABLE void openDetail();
    Q_INVOKABLE void openRecordSearch();
    Q_INVOKABLE void toggleInfoPanel();
    // The header's call button: false (with a toast) while a one-to-one call is active.
    Q_INVOKABLE bool mayOpenCallMenu();
    // The call menu's entries: a list of {value, label}.
    Q_INVOKABLE QVariantList callMenu() const;
    Q_INVOKABLE void chooseCall(const QString& value);
    // The page the calls start from (the permission prompts open over it): once it has gone, a
    // call on its way stops before it starts.
    Q_INVOKABLE void attachPage(QQuickItem* page) { m_page = page; }
    Q_INVOKABLE void startCall(int kind);
    OwnedTask<> startCallNow(int kind, QPointer<QQuickItem> page);
    Q_INVOKABLE void openGroupCall();

Q_SIGNALS:
    void conversationChanged();
    void backBadgeChanged();
    void groupCallChanged();
    void infoPanelToggled();

private:
    ChatConversation& m_conversation;
    const ChatWindowController& m_window;
    bool m_embedded = false;
    QPointer<QQuickItem> m_page;
    Services m_services;
};

} // namespace vt
