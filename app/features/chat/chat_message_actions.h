#pragma once

#include "core/util/owned_task.h"
#include "data/model/conversation.h"
#include "data/model/message.h"
#include "domain/message_actions/message_actions.h"
#include "features/chat/chat_services.h"

#include <QObject>
#include <QPointF>
#include <QQuickItem>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vt {

class ChatSending;
class MessageListModel;

// The message menu of a chat page and what its actions do: recall, copy, save a sticker,
// forward, quote, report and delete, and the re-edit link of a text the user recalled (here,
// earlier or on another device) within the recall window.
// Actions that post to the server run once per message at a time: while one runs, the menu
// leaves it out and a repeat is ignored.
class ChatMessageActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the chat controller")
    // Grows whenever the set of rows with a re-edit link changes (bindings re-read it).
    Q_PROPERTY(int reeditRevision READ reeditRevision NOTIFY reeditKeysChanged)
public:
    struct Services {
        MessageRepository& messages;
        ConversationRepository& conversations;
        SessionStore& session;
        AppI18n& i18n;
        Clock& clock;
        NoticeBus& notices;
        Dialogs& dialogs;
        EmojiApi& emojis;
        ForwardPicker& forwardPicker;
        ChatActionSeams& seams;
    };

    ChatMessageActions(QString conversationId, Services services, const MessageListModel& model,
        ChatSending& sending, QObject* parent = nullptr);

    void setConversation(const std::optional<Conversation>& conversation);

    // What the menu offers for `message` now, in the menu's order.
    [[nodiscard]] QList<MessageAction> actionsFor(const Message& message) const;
    // The label key of an action ("message.undo" ... "common.del").
    [[nodiscard]] static QString labelKey(MessageAction action);
    // The name QML draws the card's icon by ("undo" ... "delete").
    [[nodiscard]] static QString iconName(MessageAction action);

    // A right click or long press on the row `row` at `globalPosition` (screen coordinates):
    // the context menu at the pointer with desktop features, else the floating card.
    Q_INVOKABLE void openMenu(QQuickItem* context, int row, QPointF globalPosition);
    OwnedTask<> openMenuNow(QQuickItem* context, Message message, QPointF globalPosition);
    // Runs `action` on `message`; completes when it is done.
    OwnedTask<> run(QQuickItem* context, Message message, MessageAction action);

    // Keys of the rows whose re-edit link shows, as of the rows' last change.
    [[nodiscard]] QVariantList reeditKeys() const;
    [[nodiscard]] int reeditRevision() const { return m_reeditRevision; }
    // The row with this key shows the re-edit link.
    Q_INVOKABLE bool reeditable(qint64 key) const;
    // The re-edit link of row `row`: the recalled text goes back into the composer.
    Q_INVOKABLE void reedit(int row);

Q_SIGNALS:
    void reeditKeysChanged();

private:
    // The rows changed: which of them show the re-edit link now.
    void followRows();
    OwnedTask<> undo(Message message);
    void copy(const Message& message);
    OwnedTask<> saveEmoji(Message message);
    OwnedTask<> forward(QQuickItem* context, Message message);
    OwnedTask<> remove(QQuickItem* context, Message message);
    [[nodiscard]] QString me() const;
    [[nodiscard]] bool isPosting(const Message& message, MessageAction action) const;
    void toast(const char* key);

    QString m_conversationId;
    Services m_services;
    const MessageListModel& m_model;
    ChatSending& m_sending;
    std::optional<Conversation> m_conversation;
    // (local key, action) pairs whose request is under way.
    QSet<QPair<qint64, int>> m_posting;
    QSet<qint64> m_reeditKeys;
    int m_reeditRevision = 0;
};

} // namespace vt
