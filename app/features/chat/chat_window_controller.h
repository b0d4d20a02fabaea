#pragma once

#include "core/util/owned_task.h"
#include "data/db/query_watch.h"
#include "data/model/message.h"
#include "features/chat/chat_content_actions.h"
#include "features/chat/chat_message_actions.h"
#include "features/chat/mention_list_model.h"
#include "features/chat/message_list_model.h"

#include <QObject>
#include <QQuickWindow>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>

namespace vt {

class AppI18n;
class ChatBackgroundRepository;
class ChatConversation;
class ChatSending;
class Clock;
class ConversationRepository;
class LinkOpener;
class ManualUnreadNotifier;
class MessageRepository;
class SessionStore;
class VoicePlayerNotifier;

// A chat page's message window: entering (read marking and reports), the window and its
// growth into older history, messages arriving while open, the two pills, the background and
// the rows' own actions. Serves one conversation for its whole life.
class ChatWindowController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the chat page factory")
    Q_PROPERTY(vt::MessageListModel* messages READ messages CONSTANT)
    Q_PROPERTY(vt::MentionListModel* mentions READ mentions CONSTANT)
    Q_PROPERTY(vt::ChatContentActions* content READ content CONSTANT)
    // The message menu and its actions.
    Q_PROPERTY(vt::ChatMessageActions* actions READ actions CONSTANT)
    Q_PROPERTY(bool entered READ entered NOTIFY enteredChanged)
    Q_PROPERTY(bool loadingHistory READ loadingHistory NOTIFY historyChanged)
    Q_PROPERTY(bool noMore READ noMore NOTIFY historyChanged)
    Q_PROPERTY(int windowSize READ windowSize NOTIFY historyChanged)
    Q_PROPERTY(int newCount READ newCount NOTIFY newCountChanged)
    Q_PROPERTY(int mentionCount READ mentionCount NOTIFY conversationChanged)
    Q_PROPERTY(bool circleAvatar READ circleAvatar NOTIFY conversationChanged)
    Q_PROPERTY(QString background READ background NOTIFY backgroundChanged)
    Q_PROPERTY(bool backgroundVeil READ backgroundVeil NOTIFY backgroundChanged)
public:
    static constexpr int kWindowStep = 20;
    // Scrolled further than this from the newest end, new messages go on the pill.
    static constexpr qreal kPillDistance = 60;

    struct Services {
        ConversationRepository& conversations;
        MessageRepository& messages;
        ManualUnreadNotifier& manualUnread;
        SessionStore& session;
        AppI18n& i18n;
        Clock& clock;
        ChatBackgroundRepository& backgrounds;
        VoicePlayerNotifier& voice;
        LinkOpener& links;
    };

    // `sending` takes the rows' resend, quote and re-edit.
    ChatWindowController(ChatConversation& conversation, ChatSending& sending, Services services,
        QObject* parent = nullptr);
    ~ChatWindowController() override;

    // The rows' content taps and message menu, built over this window's model.
    void setRowActions(ChatContentActions* content, ChatMessageActions* actions);

    [[nodiscard]] MessageListModel* messages() const { return m_model; }
    [[nodiscard]] MentionListModel* mentions() const { return m_mentions; }
    [[nodiscard]] ChatContentActions* content() const { return m_content; }
    [[nodiscard]] ChatMessageActions* actions() const { return m_actions; }
    [[nodiscard]] int unreadAtEntry() const { return m_unreadAtEntry; }
    [[nodiscard]] bool entered() const { return m_entered; }
    [[nodiscard]] bool loadingHistory() const { return m_loadingHistory; }
    [[nodiscard]] bool noMore() const { return m_noMore; }
    [[nodiscard]] int windowSize() const { return m_limit; }
    [[nodiscard]] int nextPage() const { return m_page; }
    [[nodiscard]] int newCount() const { return m_newCount; }
    [[nodiscard]] int mentionCount() const;
    [[nodiscard]] bool circleAvatar() const;
    [[nodiscard]] QString background() const { return m_background; }
    [[nodiscard]] bool backgroundVeil() const { return m_backgroundVeil; }

    // Runs once, after the page's first frame.
    Q_INVOKABLE void enter();
    // Enters once `window` has shown its next frame (at once when it is not shown): the
    // entry's reads and its server request are no part of the page's first frame.
    Q_INVOKABLE void enterAfterFrame(QQuickWindow* window);
    OwnedTask<> enterNow();
    // Near the older end of the list.
    Q_INVOKABLE void loadHistory();
    OwnedTask<> loadHistoryNow();
    // The list's distance from its newest end, in px.
    Q_INVOKABLE void setDistanceFromNewest(qreal px) { m_distance = px; }
    // The page scrolled to the newest end on request: the pill goes.
    Q_INVOKABLE void clearNewCount();
    // The rows the list shows now, newest and oldest (either order; -1 for none): a
    // mentioning message among them has been seen, and the pill goes once all have.
    Q_INVOKABLE void showRows(int newestRow, int oldestRow);
    // The mention pill: clears the count, then the panel opens.
    Q_INVOKABLE void openMentions();
    OwnedTask<> openMentionsNow();
    Q_INVOKABLE void openLink(const QString& url);
    // The failed mark of a row of the message window.
    Q_INVOKABLE void resend(int row);
    // The quote action and the re-edit link of a row.
    Q_INVOKABLE void quote(int row);
    Q_INVOKABLE void reedit(int row);

Q_SIGNALS:
    void conversationChanged();
    void enteredChanged();
    void historyChanged();
    void newCountChanged();
    void backgroundChanged();
    void mentionPanelRequested();
    // Each delivery of the message window, after the rows changed.
    void windowDelivered();
    // A step of history paging has shown what it brought (or the server may be asked again):
    // a list still standing near its oldest end asks for the next step.
    void olderRowsShown();

private:
    [[nodiscard]] bool hasMore() const;
    void pauseServer();
    void watchWindow();
    void onWindow();
    OwnedTask<> onIncoming(QList<Message> list);
    // Newer than what the page has seen: by server id, or for a message without one (a call
    // record) by its row in the store.
    [[nodiscard]] bool isUnseen(const Message& m) const;
    void noteSeen(const Message& m);
    // Takes the mentioning messages among the shown rows off the pill.
    void markShownMentionsSeen();
    void loadBackground();

    ChatConversation& m_conversation;
    ChatSending& m_sending;
    Services m_services;
    MessageListModel* m_model = nullptr;
    MentionListModel* m_mentions = nullptr;
    ChatContentActions* m_content = nullptr;
    ChatMessageActions* m_actions = nullptr;
    std::unique_ptr<Watch<QList<Message>>> m_window;
    QList<Message> m_lastMessages;
    int m_limit = kWindowStep;
    int m_page = 1;
    bool m_noMore = false;
    // A server request of this page failed: until the next connection only the store is read.
    bool m_serverPaused = false;
    // The window was widened and its larger rows have not been delivered yet.
    bool m_widened = false;
    bool m_loadingHistory = false;
    bool m_enterStarted = false;
    bool m_entered = false;
    int m_unreadAtEntry = 0;
    int m_pillMentions = 0; // mentions read by this page, until seen or the pill is tapped
    QSet<qint64> m_unseenMentions; // their rows in the store, while not yet on screen
    int m_shownNewest = -1; // the rows the list last reported on screen
    int m_shownOldest = -1;
    qint64 m_newestServerId = 0;
    qint64 m_newestLocalId = 0;
    int m_newCount = 0;
    qreal m_distance = 0;
    QString m_background;
    bool m_backgroundVeil = false;
};

} // namespace vt
