#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

// One tile of the information page's grid: a member or the peer (a picture and a caption),
// or an action tile (a dashed outline around an icon, labelled by its translated key).
struct ChatInfoTile {
    enum class Kind { member, add, remove, peer, createGroup };
    Kind kind = Kind::member;
    QString userId;
    QString caption;
    QString avatar;
    QString label;

    friend bool operator==(const ChatInfoTile&, const ChatInfoTile&) = default;
};

// The grid's tiles in order; replaced whole when the members or the rules change.
class ChatInfoTileModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the chat information controller")
public:
    enum Role {
        // "member", "add", "remove", "peer" or "createGroup".
        KindRole = Qt::UserRole + 1,
        // The member's or peer's user id; empty for action tiles.
        UserIdRole,
        // The name under the picture; empty for action tiles.
        CaptionRole,
        // The picture's address for member and peer tiles.
        AvatarRole,
        // The translated accessibility label of an action tile.
        LabelRole,
        // An action tile (dashed outline, no caption).
        ActionRole,
        LastRole
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setTiles(QList<ChatInfoTile> tiles);
    [[nodiscard]] const QList<ChatInfoTile>& tiles() const { return m_tiles; }

private:
    QList<ChatInfoTile> m_tiles;
};

} // namespace vt
