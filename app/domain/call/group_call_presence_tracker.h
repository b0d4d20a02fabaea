#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace vt {

// A group call the server announced as live in a conversation.
struct GroupCallLive {
    QString conversationId;
    int memberCount = 0;
};

// The group calls live in the user's groups, as the server announces them. Empty until the
// group-call subsystem feeds it; notifies on every change.
class GroupCallPresenceTracker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] std::optional<GroupCallLive> liveIn(const QString& conversationId) const;
    void setLive(const GroupCallLive& live);
    void remove(const QString& conversationId);

Q_SIGNALS:
    void changed();

private:
    QHash<QString, GroupCallLive> m_live;
};

} // namespace vt
