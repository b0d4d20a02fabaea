#pragma once

#include "domain/group_call/group_call_view.h"

#include <QString>

#include <optional>

namespace vt {

// What the middle band of a joined group call shows.
enum class GroupCallStageLayout { remoteScreen, myScreen, speaker, wall };

struct GroupCallStageChoice {
    GroupCallStageLayout layout = GroupCallStageLayout::wall;
    std::optional<GroupCallMember> speaker; // the speaker view's member
};

// First match wins: a remote share with a stream, my own share, the active speaker with two
// or more in the call, else the avatar wall.
[[nodiscard]] GroupCallStageChoice chooseGroupCallStage(const GroupCallView& view);
// "screen", "myScreen", "speaker" or "wall".
[[nodiscard]] QString groupCallStageName(GroupCallStageLayout layout);

// The narrow wall's columns: 2 up to 4 members, 3 up to 9, then 4.
[[nodiscard]] int groupCallWallColumns(int members);

// The desktop wall: cells at most 220 px wide, 20 px apart, padded 28 px; a wall with fewer
// members than columns is centred by its side padding.
struct GroupCallDesktopWall {
    int columns = 1;
    double sidePadding = 28;
};
[[nodiscard]] GroupCallDesktopWall groupCallDesktopWall(double width, int members);

// The speaker view's strip of the others: its height and the avatars in it; none when the
// stage is too low for one. Narrow sizes are in layout units, desktop ones in pixels.
struct GroupCallSpeakerStrip {
    double height = 0;
    double avatar = 0;
};
[[nodiscard]] std::optional<GroupCallSpeakerStrip> groupCallNarrowStrip(double stageHeightUnits);
[[nodiscard]] std::optional<GroupCallSpeakerStrip> groupCallDesktopStrip(
    double stageHeightPx, int others);

} // namespace vt
