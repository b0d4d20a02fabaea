#pragma once

#include "core/media/picked_media.h"
#include "core/text/custom_emoji.h"
#include "core/util/owned_task.h"
#include "data/model/conversation.h"
#include "data/model/group_member.h"
#include "data/model/message.h"
#include "data/model/user_info.h"
#include "domain/chat/contact_card.h"
#include "features/chat/chat_services.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

#include <QQuickItem>

namespace vt {

// The chat page's side of composing: turns what the composer hands over into sends through
// the message sender, with the size and length limits checked before any row is made; keeps
// the quote and the re-edit text; stores the draft; resends failed rows; clears the local
// history. Every send reads the conversation and the signed-in user afresh and does nothing
// without them.
class ChatSending : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the chat controller")
    Q_PROPERTY(QString quoteText READ quoteText NOTIFY quoteChanged)
public:
    // What sending in one conversation works with.
    struct Services {
        ConversationRepository& conversations;
        MessageRepository& messages;
        SessionStore& session;
        AppI18n& i18n;
        NoticeBus& notices;
        MessageSender& sender;
        ImageCompressor& compressor;
        ClearedChatsStore& cleared;
        Dialogs& dialogs;
        VideoLength& videoLength;
    };

    static constexpr qint64 kMegabyte = 1048576;
    static constexpr int kLongestVideoSeconds = 60;

    ChatSending(QString conversationId, Services services, QObject* parent = nullptr);

    // "<sender>：<one-line preview>" of the quoted message; empty without a quote.
    [[nodiscard]] QString quoteText() const;
    // The quoted message's sender as a group member; none without a quote.
    [[nodiscard]] std::optional<GroupMember> quoteAuthor() const;
    [[nodiscard]] const std::optional<Message>& quoted() const { return m_quoted; }
    [[nodiscard]] const std::optional<QString>& reeditText() const { return m_reedit; }

    // The quote action of a message; only the next text send carries it.
    void quote(const Message& message);
    Q_INVOKABLE void clearQuote();
    // A recalled message's text back into the composer.
    void reedit(const QString& text);
    void reeditConsumed();

    // False when nothing could be sent (no conversation or no signed-in user): the caller
    // keeps the text. Once called, the text goes even if this page is destroyed meanwhile.
    QCoro::Task<bool> sendText(QString text, QStringList atIds);
    // False when the file was refused (too large, too long a video) or nothing could be sent.
    OwnedTask<bool> sendMedia(PickedMedia media);
    QCoro::Task<> sendSticker(text::CustomEmoji sticker);
    QCoro::Task<> sendContactCard(ContactCard card);
    // The failed mark of the user's own bubble: under the speaking rule, posted again.
    OwnedTask<> resend(Message message);
    // Stored with the conversation without waiting; empty clears it. Outlives this object.
    void saveDraft(const QString& text);

    // The desktop panel's clear: asks first, then clears locally only.
    Q_INVOKABLE void clearHistory(QQuickItem* context);
    OwnedTask<> clearHistoryNow();

Q_SIGNALS:
    void quoteChanged();
    void reeditChanged();
    // A send went out: the list goes to its newest end.
    void scrollToNewestRequested();

private:
    struct Target {
        Conversation conversation;
        UserInfo user;
    };
    QCoro::Task<std::optional<Target>> target();
    // Touches no page: a send the user made outlives it.
    static QCoro::Task<std::optional<Target>> targetOf(Services services, QString id);
    [[nodiscard]] ConversationRules::Translate translator() const;
    OwnedTask<> clearHistoryAsked(QQuickItem* context);

    QString m_conversationId;
    Services m_services;
    std::optional<Message> m_quoted;
    std::optional<QString> m_reedit;
};

} // namespace vt
