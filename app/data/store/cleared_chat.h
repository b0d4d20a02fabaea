#pragma once

#include <QJsonObject>
#include <QSet>
#include <QStringList>

namespace vt {

// The cleared history of one conversation: the ids the clear covered (an ordered set, oldest
// first, at most kMaxIds) and the send time of the newest cleared message (0: none).
class ClearedChat {
public:
    static constexpr qsizetype kMaxIds = 3000;

    ClearedChat() = default;
    // Repeated ids keep their first place; only the newest kMaxIds are kept.
    ClearedChat(const QStringList& ids, qint64 lastSendTime);

    [[nodiscard]] static ClearedChat fromJson(const QJsonObject& map);
    [[nodiscard]] QJsonObject toJson() const;

    [[nodiscard]] const QStringList& ids() const { return m_ids; }
    [[nodiscard]] qint64 lastSendTime() const { return m_lastSendTime; }
    [[nodiscard]] bool contains(const QString& id) const { return m_lookup.contains(id); }

private:
    QStringList m_ids;
    QSet<QString> m_lookup;
    qint64 m_lastSendTime = 0;
};

} // namespace vt
