#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace vt {

// What screens read of the group call the user is in.
struct GroupCallSessionView {
    QString conversationId;
    int inCallMembers = 0;
};

// What the chat header reads of the user's group-call session, if any. Without the host
// there is never one; it notifies on every change.
class GroupCallSessionBoard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The current session when it belongs to this conversation.
    [[nodiscard]] std::optional<GroupCallSessionView> sessionFor(
        const QString& conversationId) const;
    void setSession(std::optional<GroupCallSessionView> session);

Q_SIGNALS:
    void changed();

private:
    std::optional<GroupCallSessionView> m_session;
};

} // namespace vt
