#pragma once

#include "domain/group_call/sfu_room_view.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vt {

class SfuTrace;

// What the room is as one call saw it, for the diagnostics sheet.
struct SfuRoomDiagnostics {
    QString roomId;
    SfuRoomPhase phase = SfuRoomPhase::idle;
    qint64 epoch = 0;
    std::optional<QString> publishSession;
    std::optional<QString> receiveSession;
    // "<user>|<track> → <mid>（发布者会话 <session>）"
    QStringList subscriptions;
    // "<track> → <mid>"
    QStringList published;
    std::optional<QString> activeSpeaker;
    const SfuTrace* trace = nullptr; // the room's own, not a copy

    // The plain-text report: header, sessions, tracks, speaker, counters, timeline.
    [[nodiscard]] QString summary() const;
};

} // namespace vt
