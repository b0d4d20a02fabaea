/*
 * Lists a group's members for mentioning and keeps the ticked ones in order. load() fetches the
 * members, rebuild() derives the visible rows from them and the keyword, and toggle() changes the
 * picks. Picks are whole copies looked up by id, so neither a reload nor a new keyword drops them.
 * The model opens with the picks handed to the constructor, before any member has been read.
 */
#include "features/chat/member_picker_model.h"

#include "core/util/outside_text.h"

#include "core/net/api_exception.h"
#include "core/util/log.h"
#include "domain/chat/group_members.h"
#include "domain/chat/group_members_provider.h"

#include <algorithm>

namespace vt {

MemberPickerModel::MemberPickerModel(GroupMembersProvider& provider, QString groupId,
    QList<GroupMember> picked, QString allMembersName, QObject* parent)
    : QAbstractListModel(parent)
    , m_provider(provider)
    , m_groupId(std::move(groupId))
    , m_all(GroupMember::allMembers(allMembersName))
{
    // A later entry of an id already picked replaces it in its place.
    for (GroupMember& m : picked) {
        // Given A, B and then a newer A, the list becomes the newer A followed by B: the order of
        // first picking holds while the data is the latest.
        if (const qsizetype at = pickedIndex(m.id); at >= 0) {
            m_picked[at] = std::move(m);
        } else {
            m_picked.append(std::move(m));
        }
    }
}

int MemberPickerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MemberPickerModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const GroupMember& m = m_rows.at(index.row());
    switch (role) {
    case MemberIdRole:
        return m.id;
    case Qt::DisplayRole:
    case DisplayNameRole:
        return outside::shownName(m.displayName);
    case AvatarRole:
        return m.avatar;
    case MemberRoleRole:
        return int(m.role);
    case PickedRole:
        return pickedIndex(m.id) >= 0;
    case AllMembersRole:
        return m.isAllMembers();
    default:
        return {};
    }
}

QHash<int, QByteArray> MemberPickerModel::roleNames() const
{
    return {
        { MemberIdRole, "memberId" },
        { DisplayNameRole, "displayName" },
        { AvatarRole, "avatar" },
        { MemberRoleRole, "memberRole" },
        { PickedRole, "picked" },
        { AllMembersRole, "allMembers" },
    };
}

// The position doubles as the ticked test: -1 means not picked. Ids are compared rather than whole
// members, so a pick still matches its row after a reload brought a changed name or picture.
qsizetype MemberPickerModel::pickedIndex(const QString& id) const
{
    const auto found = std::find_if(
        m_picked.cbegin(), m_picked.cend(), [&id](const GroupMember& m) { return m.id == id; });
    return found == m_picked.cend() ? -1 : qsizetype(found - m_picked.cbegin());
}

void MemberPickerModel::setKeyword(const QString& keyword)
{
    if (keyword == m_keyword) {
        return;
    }
    m_keyword = keyword;
    Q_EMIT keywordChanged();
    rebuild();
}

void MemberPickerModel::rebuild()
{
    QList<GroupMember> rows;
    // Spaces alone count as no keyword, so typing a blank keeps the everybody entry on top.
    const QString key = m_keyword.trimmed();
    // Everybody is offered while the list (which never holds the user) has an owner or a
    // manager: the user's own role is not consulted.
    const bool ranked = std::any_of(m_members.cbegin(), m_members.cend(),
        [](const GroupMember& m) { return m.role == 1 || m.role == 2; });
    if (key.isEmpty() && ranked) {
        rows << m_all;
    }
    // The rows are put together in a local list first, so the reset below only has to swap them
    // in.
    rows << searchMembers(m_members, key);
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

OwnedTask<> MemberPickerModel::load()
{
    // The flags are set and announced before the first wait, so a retry clears an earlier failure
    // at once. The old rows stay visible until the read ends.
    m_loading = true;
    m_failed = false;
    Q_EMIT loadingChanged();
    const QString groupId = m_groupId;
    bool failed = false;
    QList<GroupMember> members;
    try {
        members = co_await m_provider.members(groupId);
    } catch (const ApiException& e) {
        log::warn(u"[群]", u"读取群成员失败", e.message());
        failed = true;
    }
    // After a failure this list is empty, so earlier members are dropped, and with no owner or
    // manager left rebuild() leaves out the everybody entry too.
    m_members = std::move(members);
    m_loading = false;
    m_failed = failed;
    // The rows are rebuilt before the signal, so whoever reacts to the end of loading finds them
    // ready.
    rebuild();
    Q_EMIT loadingChanged();
}

void MemberPickerModel::toggle(int row)
{
    if (row < 0 || row >= m_rows.size()) {
        return;
    }
    const GroupMember& m = m_rows.at(row);
    // Unticking forgets the position: with A, B, C picked, clearing A and ticking it again gives
    // B, C, A. No upper limit applies here.
    if (const qsizetype at = pickedIndex(m.id); at >= 0) {
        m_picked.removeAt(at);
    } else {
        m_picked.append(m);
    }
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, { PickedRole });
    Q_EMIT pickedChanged();
}

} // namespace vt
