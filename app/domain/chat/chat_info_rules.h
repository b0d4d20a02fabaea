#pragma once

#include "data/model/conversation.h"
#include "domain/chat/group_permissions.h"

#include <QString>

#include <optional>

namespace vt {

// What a chat's information page shows, from the stored conversation and the member list.
// Pure functions: the page and the desktop panel only render their answers.
namespace chat_info {

// The most tiles the member grid ever shows, action tiles included.
inline constexpr int kMostTiles = 20;

// 0 one-to-one, 1 group, 2 the system conversation: the stored row's kind when there is
// one, else the kind the page was opened with.
[[nodiscard]] int kindOf(const std::optional<Conversation>& stored, int pageKind);

// Members may invite when the text of "invite" in the stored "setting" map is "1".
[[nodiscard]] bool inviteOpen(const Conversation& conversation);

// The signed-in user's rights in the group: from the member list once it has loaded, else
// from the role the stored conversation carries (1 owner, 2 manager).
[[nodiscard]] GroupPermissions permissionsOf(
    const std::optional<GroupPermissions>& loaded, const std::optional<Conversation>& stored);

struct MemberGrid {
    // How many members get a tile (fewer when the list is shorter).
    int memberTiles = 0;
    bool addTile = false;
    bool removeTile = false;

    friend bool operator==(const MemberGrid&, const MemberGrid&) = default;
};

// Administrators get 18 members, add and remove; members who may invite 19 and add; other
// members 20 and no action tile.
[[nodiscard]] MemberGrid memberGridOf(
    qsizetype memberCount, const GroupPermissions& permissions, bool inviteOpen);

// The cards of the page for a conversation kind; the record search, the switches, the
// background and the clear row are there for every kind.
struct Cards {
    bool members = false;
    bool peer = false;
    bool groupCard = false;
    bool complaint = false;
    bool leave = false;

    friend bool operator==(const Cards&, const Cards&) = default;
};
[[nodiscard]] Cards cardsOf(int kind);

// The key of the leave card: the owner disbands, everybody else leaves.
[[nodiscard]] QString leaveKeyOf(const GroupPermissions& permissions);
// Whether clearing also asks the server to clear the group for everybody.
[[nodiscard]] bool clearsAsOwner(int kind, const GroupPermissions& permissions);

// "<info>(<total>)" for a group with a known member total, else "<info>".
[[nodiscard]] QString titleOf(const QString& info, int kind, qint64 memberTotal);

} // namespace chat_info

} // namespace vt
