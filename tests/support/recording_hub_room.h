#pragma once

#include "domain/group_call/group_call_hub.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace vt::test {

// A room the group-call hub refreshes, standing in for a running call's room: records what the
// hub asks, and fails its refresh when told to.
class RecordingRoom final : public GroupCallHubRoom {
public:
    explicit RecordingRoom(QString id = QStringLiteral("1"))
        : m_id(std::move(id))
    {
    }
    QList<std::optional<qint64>> refreshes;
    bool fail = false;
    [[nodiscard]] QString roomId() const override { return m_id; }
    QCoro::Task<> refreshRoomState(std::optional<qint64> epoch) override
    {
        refreshes << epoch;
        if (fail) {
            throw std::runtime_error("snapshot failed");
        }
        co_return;
    }

private:
    QString m_id;
};

} // namespace vt::test
