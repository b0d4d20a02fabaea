/*
 * Decides what a chat's information page offers, using only the arguments passed in. kindOf and
 * permissionsOf settle which source to believe, and their answers are what the grid, card, leave,
 * clear and title rules take as input.
 */
#include "domain/chat/chat_info_rules.h"

#include "core/util/json.h"

#include <algorithm>

namespace vt::chat_info {

int kindOf(const std::optional<Conversation>& stored, int pageKind)
{
    return stored ? int(stored->isGroup()) : pageKind;
}

bool inviteOpen(const Conversation& conversation)
{
    const QJsonObject setting = json::asMap(conversation.extra().value(QStringLiteral("setting")));
    return json::asText(setting.value(QStringLiteral("invite"))) == QLatin1String("1");
}

GroupPermissions permissionsOf(
    const std::optional<GroupPermissions>& loaded, const std::optional<Conversation>& stored)
{
    // A loaded result wins even when it grants nothing, so an outdated stored role cannot bring
    // rights back.
    if (loaded) {
        return *loaded;
    }
    if (!stored) {
        return {};
    }
    return GroupPermissions { stored->role() == 1, stored->role() == 2 };
}

MemberGrid memberGridOf(qsizetype memberCount, const GroupPermissions& permissions, bool inviteOpen)
{
    const bool admin = permissions.owner || permissions.manager;
    MemberGrid grid;
    grid.addTile = admin || inviteOpen;
    grid.removeTile = admin;
    // Action tiles take their places out of the 20. With 50 members an administrator sees 18 of
    // them; with 5 members all 5 are shown and the grid is simply shorter. The clamp also turns a
    // negative count into 0.
    const int room = kMostTiles - (grid.addTile ? 1 : 0) - (grid.removeTile ? 1 : 0);
    grid.memberTiles = int(std::clamp<qsizetype>(memberCount, 0, room));
    return grid;
}

Cards cardsOf(int kind)
{
    // Kind 2 matches none of these tests, so the system conversation gets none of the five cards.
    Cards cards;
    cards.members = kind == 1;
    cards.groupCard = kind == 1;
    cards.leave = kind == 1;
    cards.peer = kind == 0;
    cards.complaint = kind == 0 || kind == 1;
    return cards;
}

QString leaveKeyOf(const GroupPermissions& permissions)
{
    return permissions.owner ? QStringLiteral("group.delGroup") : QStringLiteral("group.exitGroup");
}

bool clearsAsOwner(int kind, const GroupPermissions& permissions)
{
    return kind == 1 && permissions.owner;
}

QString titleOf(const QString& info, int kind, qint64 memberTotal)
{
    // A total of 0 counts as not known and leaves the title without brackets.
    if (kind == 1 && memberTotal > 0) {
        return info + QLatin1Char('(') + QString::number(memberTotal) + QLatin1Char(')');
    }
    return info;
}

} // namespace vt::chat_info
