#pragma once

#include "data/store/cleared_chat.h"

#include <QHash>
#include <QString>

#include <optional>

namespace vt {

// The cleared-history marks by conversation id, as a value: a copy taken on one thread may be
// read on another (the database worker) while the store goes on changing its own.
class ClearedChatMarks {
public:
    [[nodiscard]] bool hides(const QString& conversationId, const QString& messageId) const;
    // True when the conversation's last message is the one its clear ended with.
    [[nodiscard]] bool hidesPreview(const QString& conversationId, qint64 lastMessageTime) const;
    [[nodiscard]] std::optional<ClearedChat> markOf(const QString& conversationId) const;
    [[nodiscard]] qsizetype size() const { return m_marks.size(); }
    [[nodiscard]] bool isEmpty() const { return m_marks.isEmpty(); }

    void insert(const QString& conversationId, ClearedChat mark);
    void clear() { m_marks.clear(); }

    [[nodiscard]] const QHash<QString, ClearedChat>& all() const { return m_marks; }

private:
    QHash<QString, ClearedChat> m_marks;
};

} // namespace vt
