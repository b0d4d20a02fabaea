#pragma once

#include "data/model/contact.h"
#include "data/model/conversation.h"
#include "data/model/message.h"
#include "data/repo/incoming_conversation.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vt {

// The badge figures of the conversation list.
struct Totals {
    qint64 unread = 0;
    qint64 at = 0;
    QStringList ids;

    bool operator==(const Totals&) const = default;
    [[nodiscard]] QString toString() const;
};

// The rules every view of the conversation list shares. Pure: no state, no I/O.
class ConversationRules {
public:
    // The translation function (key -> text).
    using Translate = std::function<QString(const QString& key)>;

    // Newest last message first; conversations without a time last; ties keep their order.
    [[nodiscard]] static QList<Conversation> sorted(QList<Conversation> list);
    // sorted, with pinned conversations first.
    [[nodiscard]] static QList<Conversation> topFirst(QList<Conversation> list);
    [[nodiscard]] static Totals totals(const QList<Conversation>& list);

    // The conversation after an incoming message (applyIncomingToConversation, which the
    // repositories use when they store it).
    [[nodiscard]] static ConversationApplyResult applyIncoming(
        const std::optional<Conversation>& conversation, const Message& message, const QString& me,
        const std::optional<Contact>& group = std::nullopt);

    // "[label]" of a message type; callVideo picks the call label of a "webrtc" record.
    [[nodiscard]] static QString preview(
        const Translate& t, const QString& type, std::optional<bool> callVideo = std::nullopt);
    [[nodiscard]] static QString previewOf(const Conversation& conversation, const Translate& t);
    [[nodiscard]] static QString displayNameOf(
        const Conversation& conversation, const Translate& t);
};

} // namespace vt
