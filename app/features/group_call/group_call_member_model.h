#pragma once

#include "domain/group_call/group_call_view.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

class AppI18n;

// A member as a group-call screen shows it: the view's member with its shown name and
// status text.
struct GroupCallMemberRow {
    GroupCallMember member;
    QString displayName; // the name, else "me" or the generic user
    QString status; // speaking, microphone on, muted or not joined

    bool operator==(const GroupCallMemberRow& other) const
    {
        const GroupCallMember& a = member;
        const GroupCallMember& b = other.member;
        return a.userId == b.userId && a.avatar == b.avatar && a.isMe == b.isMe
            && a.inCall == b.inCall && a.micOn == b.micOn && a.sharing == b.sharing
            && a.speaking == b.speaking && displayName == other.displayName
            && status == other.status;
    }
};

// The member's name; when empty, "group.callMe" for me and "group.user" for anybody else.
[[nodiscard]] QString groupCallNameOf(const GroupCallMember& member, const AppI18n& i18n);
[[nodiscard]] GroupCallMemberRow groupCallMemberRow(
    const GroupCallMember& member, const AppI18n& i18n);

// Members of a group call in the view's order (all of them, those in the call, or the
// speaker view's others). Rows are replaced in place when the list keeps its members, so
// tiles are not rebuilt on every speaker change.
class GroupCallMemberModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the group-call page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        UserIdRole = Qt::UserRole + 1, // the member's user id
        NameRole, // the shown name
        AvatarRole, // the avatar address, "" when none
        IsMeRole, // the signed-in user
        InCallRole, // in the room now
        MicOnRole, // publishes an unmuted microphone
        SharingRole, // shares a screen
        SpeakingRole, // the loudest voice now
        StatusRole, // the members sheet's status text
        LastRole
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] const QList<GroupCallMemberRow>& rows() const { return m_rows; }

    void setRows(QList<GroupCallMemberRow> rows);

Q_SIGNALS:
    void countChanged();

private:
    QList<GroupCallMemberRow> m_rows;
};

} // namespace vt
