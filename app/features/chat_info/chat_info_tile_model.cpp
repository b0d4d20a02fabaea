/*
 * Serves the tiles of the information page's grid to QML. Tiles arrive as one finished list
 * through setTiles, and data then answers a role at a time from that list. The page tells the tile
 * types apart by the kind text and the action flag, both derived here from the tile's kind.
 */
#include "features/chat_info/chat_info_tile_model.h"

#include "core/util/outside_text.h"

namespace vt {

namespace {

QString kindName(ChatInfoTile::Kind kind)
{
    // There is no default case, so a compiler that checks switches over enums can point out a kind
    // added later. The empty text after the switch answers values outside the enum.
    switch (kind) {
    case ChatInfoTile::Kind::member:
        return QStringLiteral("member");
    case ChatInfoTile::Kind::add:
        return QStringLiteral("add");
    case ChatInfoTile::Kind::remove:
        return QStringLiteral("remove");
    case ChatInfoTile::Kind::peer:
        return QStringLiteral("peer");
    case ChatInfoTile::Kind::createGroup:
        return QStringLiteral("createGroup");
    }
    return {};
}

bool isAction(ChatInfoTile::Kind kind)
{
    return kind == ChatInfoTile::Kind::add || kind == ChatInfoTile::Kind::remove
        || kind == ChatInfoTile::Kind::createGroup;
}

} // namespace

int ChatInfoTileModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children, so a valid parent gets 0 rows.
    return parent.isValid() ? 0 : int(m_tiles.size());
}

QVariant ChatInfoTileModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid indexes, child indexes and rows past the end, so the at() below stays within
    // the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const ChatInfoTile& tile = m_tiles.at(index.row());
    switch (role) {
    case KindRole:
        return kindName(tile.kind);
    case UserIdRole:
        return tile.userId;
    case CaptionRole:
        return outside::shownName(tile.caption); // a member's or the peer's own name
    case AvatarRole:
        return tile.avatar;
    case LabelRole:
        return tile.label;
    case ActionRole:
        return isAction(tile.kind);
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatInfoTileModel::roleNames() const
{
    return { { KindRole, "kind" }, { UserIdRole, "userId" }, { CaptionRole, "caption" },
        { AvatarRole, "avatar" }, { LabelRole, "label" }, { ActionRole, "action" } };
}

void ChatInfoTileModel::setTiles(QList<ChatInfoTile> tiles)
{
    // The comparison covers every field of every tile, so one changed caption is enough for a
    // reset, while an equal list leaves the view and its scroll position alone.
    if (tiles == m_tiles) {
        return;
    }
    beginResetModel();
    m_tiles = std::move(tiles);
    endResetModel();
}

} // namespace vt
