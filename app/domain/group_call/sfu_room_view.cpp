/*
 * Gives each room phase its fixed text through a switch, and builds the prefixed form on the bare
 * name so the two agree.
 */
#include "domain/group_call/sfu_room_view.h"

namespace vt {

QString sfuRoomPhaseName(SfuRoomPhase phase)
{
    switch (phase) {
    case SfuRoomPhase::idle:
        return QStringLiteral("idle");
    case SfuRoomPhase::joining:
        return QStringLiteral("joining");
    case SfuRoomPhase::joined:
        return QStringLiteral("joined");
    case SfuRoomPhase::rebuilding:
        return QStringLiteral("rebuilding");
    case SfuRoomPhase::leaving:
        return QStringLiteral("leaving");
    case SfuRoomPhase::failed:
        return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumerators, which then reads as idle.
    return QStringLiteral("idle");
}

QString sfuRoomPhaseText(SfuRoomPhase phase)
{
    return QStringLiteral("SfuRoomPhase.") + sfuRoomPhaseName(phase);
}

} // namespace vt
