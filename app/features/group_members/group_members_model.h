#pragma once

#include "data/model/group_member.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

// One row of the members page, worked out by its controller.
struct GroupMemberRow {
    GroupMember member;
    QString roleTagKey; // "" for a plain member
    QString roleTagColor;
    bool mine = false; // the signed-in user
    QString muteLabel; // "MM-dd HH:mm" while muted, else ""
    bool canManage = false; // the row offers its options

    bool operator==(const GroupMemberRow&) const = default;
};

// The members page's list, already searched.
class GroupMembersModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by its controller")
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // text: member id
        NameRole, // text: display name
        AvatarRole, // text: avatar address
        RoleTagKeyRole, // text: translation key of the role tag, "" for none
        RoleTagColorRole, // text: the tag's colour
        MineRole, // bool: the signed-in user's row
        MuteLabelRole, // text: end of the mute, "" when not muted
        CanManageRole, // bool: the row has its "more" button
        LastRole
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setRows(QList<GroupMemberRow> rows);
    [[nodiscard]] const QList<GroupMemberRow>& rows() const { return m_rows; }

private:
    QList<GroupMemberRow> m_rows;
};

} // namespace vt
