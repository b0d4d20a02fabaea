#pragma once

#include "core/util/owned_task.h"
#include "data/model/group_member.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class GroupMembersProvider;

// The mention picker's rows: the all-members entry (while no keyword is typed and the group
// has an owner or manager other than the user), then the members matching the keyword. The
// picks are kept in the order they were made and survive the keyword hiding them.
class MemberPickerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the composer when the picker opens")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY loadingChanged)
    Q_PROPERTY(int pickedCount READ pickedCount NOTIFY pickedChanged)
    Q_PROPERTY(QString keyword READ keyword WRITE setKeyword NOTIFY keywordChanged)
public:
    enum Role {
        MemberIdRole = Qt::UserRole + 1, // the member's id; "0" for everybody
        DisplayNameRole, // the name shown
        AvatarRole, // picture address, empty for none
        MemberRoleRole, // 1 owner, 2 manager, else member
        PickedRole, // ticked
        AllMembersRole, // the entry that stands for everybody
        LastRole
    };
    Q_ENUM(Role)

    MemberPickerModel(GroupMembersProvider& provider, QString groupId, QList<GroupMember> picked,
        QString allMembersName, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] int pickedCount() const { return int(m_picked.size()); }
    [[nodiscard]] const QString& keyword() const { return m_keyword; }
    void setKeyword(const QString& keyword);
    // The picks in the order they were made.
    [[nodiscard]] const QList<GroupMember>& picked() const { return m_picked; }

    // Reads the group's members (kept by the provider; a failure shows as failed).
    OwnedTask<> load();
    Q_INVOKABLE void toggle(int row);

Q_SIGNALS:
    void loadingChanged();
    void pickedChanged();
    void keywordChanged();

private:
    void rebuild();
    [[nodiscard]] qsizetype pickedIndex(const QString& id) const;

    GroupMembersProvider& m_provider;
    QString m_groupId;
    GroupMember m_all;
    QList<GroupMember> m_members;
    QList<GroupMember> m_rows;
    QList<GroupMember> m_picked;
    QString m_keyword;
    bool m_loading = false;
    bool m_failed = false;
};

} // namespace vt
