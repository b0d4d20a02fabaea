/*
 * Works out what the stage of a group call shows and how large its parts are. The functions are
 * pure: each one takes the view or plain sizes and returns a value, with nothing kept between
 * calls. An empty optional from the strip functions means that no strip is drawn.
 */
#include "features/group_call/group_call_stage.h"

#include <algorithm>
#include <cmath>

namespace vt {

GroupCallStageChoice chooseGroupCallStage(const GroupCallView& view)
{
    if (view.screenMedia && !view.screenMedia->streamId.isEmpty()) {
        return { GroupCallStageLayout::remoteScreen, std::nullopt };
    }
    if (view.screenSharing) {
        return { GroupCallStageLayout::myScreen, std::nullopt };
    }
    // Stays empty when the active speaker's id matches no entry in the member list; the wall is
    // then chosen.
    std::optional<GroupCallMember> speaker;
    if (view.activeSpeaker) {
        for (const GroupCallMember& m : view.members) {
            if (m.userId == *view.activeSpeaker) {
                speaker = m;
                break;
            }
        }
    }
    if (!speaker || view.inCallMembers().size() < 2) {
        return { GroupCallStageLayout::wall, std::nullopt };
    }
    return { GroupCallStageLayout::speaker, speaker };
}

QString groupCallStageName(GroupCallStageLayout layout)
{
    switch (layout) {
    case GroupCallStageLayout::remoteScreen:
        return QStringLiteral("screen");
    case GroupCallStageLayout::myScreen:
        return QStringLiteral("myScreen");
    case GroupCallStageLayout::speaker:
        return QStringLiteral("speaker");
    case GroupCallStageLayout::wall:
        break;
    }
    return QStringLiteral("wall");
}

int groupCallWallColumns(int members)
{
    if (members <= 4) {
        return 2;
    }
    return members <= 9 ? 3 : 4;
}

GroupCallDesktopWall groupCallDesktopWall(double width, int members)
{
    constexpr double kPad = 28;
    constexpr double kGap = 20;
    const double w = width - 2 * kPad;
    GroupCallDesktopWall wall;
    // A width of 856 leaves w = 800, and 800 / 240 rounded up gives 4 columns. A narrow or even
    // negative w falls back to one column.
    wall.columns = w > 220 ? std::max(1, int(std::ceil(w / 240))) : 1;
    if (members >= wall.columns || members <= 0) {
        return wall;
    }
    const int c = wall.columns;
    const double cell = (w - (c - 1) * kGap) / c;
    const double occupied = members * cell + (members - 1) * kGap;
    // With w = 800, 4 columns and 2 members, a cell is (800 - 60) / 4 = 185 wide, the two occupy
    // 390, and each side gets 205 + 28 = 233.
    wall.sidePadding = std::max(kPad, (w - occupied) / 2 + kPad);
    return wall;
}

std::optional<GroupCallSpeakerStrip> groupCallNarrowStrip(double stageHeightUnits)
{
    const double s = 0.42 * stageHeightUnits;
    if (s < 120) {
        return std::nullopt;
    }
    // A stage of 400 units gives a strip of 168 with avatars of 108; from 500 units on both stay
    // at their caps, 210 and 150.
    const double height = std::min(s, 210.0);
    return GroupCallSpeakerStrip { height, std::min(height - 60, 150.0) };
}

std::optional<GroupCallSpeakerStrip> groupCallDesktopStrip(double stageHeightPx, int others)
{
    // The strip appears from a stage height of 300 px (90) and stops growing at 140, near 467 px.
    const double s = std::min(0.3 * stageHeightPx, 140.0);
    if (others < 1 || s < 90) {
        return std::nullopt;
    }
    return GroupCallSpeakerStrip { s, 56 };
}

} // namespace vt
