#pragma once

#include "data/db/query_watch.h"
#include "data/model/conversation.h"
#include "data/model/message.h"
#include "features/chat/chat_content_actions.h"
#include "features/chat/chat_message_actions.h"
#include "features/chat/chat_sending.h"
#include "features/chat/chat_services.h"
#include "features/chat/composer_controller.h"
#include "features/chat/composer_panels.h"
#include "features/chat/mention_list_model.h"
#include "features/chat/message_list_model.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace vt {

// One conversation's chat page: entering (read marking and reports), the message window and
// its growth into older history, messages arriving while open, the pills, the header's data
// and the calls started from it. Serves one conversation for its whole life.
class ChatController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the chat page factory")
    Q_PROPERTY(QString conversationId READ conversationId CONSTANT)
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
    Q_PROPERTY(vt::MessageListModel* messages READ messages CONSTANT)
    Q_PROPERTY(vt::MentionListModel* mentions READ mentions CONSTANT)
    Q_PROPERTY(vt::ChatContentActions* content READ content CONSTANT)
    // The message menu and its actions.
    Q_PROPERTY(vt::ChatMessageActions* actions READ actions CONSTANT)
    Q_PROPERTY(vt::ComposerController* composer READ composer CONSTANT)
    // The composer's emoji, more and voice panels; set by the page factory.
    Q_PROPERTY(vt::ComposerPanels* panels READ panels CONSTANT)
    Q_PROPERTY(vt::ChatSending* sending READ sending CONSTANT)
    // The page shows a composer (a stored conversation that is not the system one).
    Q_PROPERTY(bool hasComposer READ hasComposer NOTIFY conversationChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY conversationChanged)
    // The stored conversation has been read once (exists is meaningful).
    Q_PROPERTY(bool loaded READ loaded NOTIFY conversationChanged)
    Q_PROPERTY(QString title READ title NOTIFY conversationChanged)
    Q_PROPERTY(int kind READ kind NOTIFY conversationChanged)
    Q_PROPERTY(bool online READ online NOTIFY conversationChanged)
    Q_PROPERTY(int mentionCount READ mentionCount NOTIFY conversationChanged)
    Q_PROPERTY(bool peerCallAllowed READ peerCallAllowed NOTIFY conversationChanged)
    Q_PROPERTY(bool showCallButton READ showCallButton NOTIFY conversationChanged)
    Q_PROPERTY(QString backBadge READ backBadge NOTIFY enteredChanged)
    Q_PROPERTY(bool entered READ entered NOTIFY enteredChanged)
    Q_PROPERTY(bool loadingHistory READ loadingHistory NOTIFY historyChanged)
    Q_PROPERTY(bool noMore READ noMore NOTIFY historyChanged)
    Q_PROPERTY(int windowSize READ windowSize NOTIFY historyChanged)
    Q_PROPERTY(int newCount READ newCount NOTIFY newCountChanged)
    Q_PROPERTY(bool circleAvatar READ circleAvatar NOTIFY conversationChanged)
    Q_PROPERTY(QString groupCallLabel READ groupCallLabel NOTIFY groupCallChanged)
    Q_PROPERTY(QString groupCallAction READ groupCallAction NOTIFY groupCallChanged)
    Q_PROPERTY(QString background READ background NOTIFY backgroundChanged)
    Q_PROPERTY(bool backgroundVeil READ backgroundVeil NOTIFY backgroundChanged)
public:
    static constexpr int kWindowStep = 20;
    // Scrolled further than this from the newest end, new messages go on the pill.
    static constexpr qreal kPillDistance = 60;

    ChatController(
        QString conversationId, bool embedded, ChatServices services, QObject* parent = nullptr);
    ~ChatController() override;

    [[nodiscard]] const QString& conversationId() const { return m_conversationId; }
    [[nodiscard]] bool embedded() const { return m_embedded; }
    [[nodiscard]] MessageListModel* messages() const { return m_model; }
    [[nodiscard]] MentionListModel* mentions() const { return m_mentions; }
    [[nodiscard]] ChatContentActions* content() const { return m_content; }
    [[nodiscard]] ChatMessageActions* actions() const { return m_actions; }
    [[nodiscard]] ComposerController* composer() const { return m_composer; }
    [[nodiscard]] ComposerPanels* panels() const { return m_panels; }
    void setPanels(ComposerPanels* panels) { m_panels = panels; }
    [[nodiscard]] ChatSending* sending() const { return m_sending; }
    [[nodiscard]] bool hasComposer() const;
    // The signed-in user may post here (the group speaking rule).
    [[nodiscard]] bool canSpeakHere() const;
    [[nodiscard]] bool exists() const { return m_conversation.has_value(); }
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] QString title() const;
    // 0 one-to-one, 1 group, 2 system; 0 when missing.
    [[nodiscard]] int kind() const;
    [[nodiscard]] bool online() const;
    [[nodiscard]] int mentionCount() const;
    [[nodiscard]] bool peerCallAllowed() const;
    [[nodiscard]] bool showCallButton() const;
    [[nodiscard]] QString backBadge() const;
    [[nodiscard]] int unreadAtEntry() const { return m_unreadAtEntry; }
    [[nodiscard]] bool entered() const { return m_entered; }
    [[nodiscard]] bool loadingHistory() const { return m_loadingHistory; }
    [[nodiscard]] bool noMore() const { return m_noMore; }
    [[nodiscard]] int windowSize() const { return m_limit; }
    [[nodiscard]] int nextPage() const { return m_page; }
    [[nodiscard]] int newCount() const { return m_newCount; }
    [[nodiscard]] bool circleAvatar() const;
    [[nodiscard]] QString groupCallLabel() const;
    [[nodiscard]] QString groupCallAction() const;
    [[nodiscard]] QString background() const { return m_background; }
    [[nodiscard]] bool backgroundVeil() const { return m_backgroundVeil; }

    // Runs once, after the page's first frame.
    Q_INVOKABLE void enter();
    QCoro::Task<> enterNow();
    // Near the older end of the list.
    Q_INVOKABLE void loadHistory();
    QCoro::Task<> loadHistoryNow();
    // The list's distance from its newest end, in px.
    Q_INVOKABLE void setDistanceFromNewest(qreal px) { m_distance = px; }
    // The page scrolled to the newest end on request: the pill goes.
    Q_INVOKABLE void clearNewCount();

    Q_INVOKABLE void goBack();
    Q_INVOKABLE void openDetail();
    Q_INVOKABLE void openRecordSearch();
    Q_INVOKABLE void toggleInfoPanel();
    // The header's call button: false (with a toast) while a one-to-one call is active.
    Q_INVOKABLE bool mayOpenCallMenu();
    // The call menu's entries: a list of {value, label}.
    Q_INVOKABLE QVariantList callMenu() const;
    Q_INVOKABLE void chooseCall(const QString& value);
    Q_INVOKABLE void startCall(int kind);
    QCoro::Task<> startCallNow(int kind);
    Q_INVOKABLE void openGroupCall();
    // The mention pill: clears the count, then the panel opens.
    Q_INVOKABLE void openMentions();
    QCoro::Task<> openMentionsNow();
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
    void groupCallChanged();
    void backgroundChanged();
    void mentionPanelRequested();
    void infoPanelToggled();
    // Each delivery of the message window, after the rows changed.
    void windowDelivered();

private:
    [[nodiscard]] QString me() const;
    [[nodiscard]] bool hasMore() const;
    void watchWindow();
    void onWindow();
    QCoro::Task<> onIncoming(QList<Message> list);
    void loadBackground();
    void updateComposer();
    [[nodiscard]] ComposerController::Callbacks composerCallbacks();

    QString m_conversationId;
    bool m_embedded = false;
    ChatServices m_services;
    MessageListModel* m_model = nullptr;
    MentionListModel* m_mentions = nullptr;
    ChatContentActions* m_content = nullptr;
    ChatSending* m_sending = nullptr;
    ChatMessageActions* m_actions = nullptr;
    ComposerController* m_composer = nullptr;
    ComposerPanels* m_panels = nullptr;
    std::unique_ptr<Watch<QList<Message>>> m_window;
    std::unique_ptr<Watch<std::optional<Conversation>>> m_conversationWatch;
    std::optional<Conversation> m_conversation;
    bool m_loaded = false;
    QList<Message> m_lastMessages;
    int m_limit = kWindowStep;
    int m_page = 1;
    bool m_noMore = false;
    bool m_loadingHistory = false;
    bool m_enterStarted = false;
    bool m_entered = false;
    int m_unreadAtEntry = 0;
    int m_pillMentions = 0; // mentions read by this page, until the pill is tapped
    qint64 m_newestServerId = 0;
    int m_newCount = 0;
    qreal m_distance = 0;
    QString m_background;
    bool m_backgroundVeil = false;
};

} // namespace vt
