/*
 * Turns call members into rows with a shown name and a status text, and serves those rows to QML
 * as a flat list. Both texts are worked out before a row enters the model, so data() only looks
 * values up and a language change needs newly built rows. setRows() compares the new list with the
 * held one and picks between updating single rows and resetting the model.
 */
#include "features/group_call/group_call_member_model.h"

#include "core/i18n/app_i18n.h"
#include "core/util/outside_text.h"

namespace vt {

QString groupCallNameOf(const GroupCallMember& member, const AppI18n& i18n)
{
    // Tests the name as it would be shown, not the raw one, so a name that comes out empty also
    // gets the fallback.
    if (const QString name = outside::shownName(member.name); !name.isEmpty()) {
        return name;
    }
    return i18n.t(member.isMe ? QStringLiteral("group.callMe") : QStringLiteral("group.user"));
}

GroupCallMemberRow groupCallMemberRow(const GroupCallMember& member, const AppI18n& i18n)
{
    QString key;
    // The first match wins: a member in the call who is speaking with the microphone on gets
    // "group.callSpeaking", not the microphone text.
    if (!member.inCall) {
        key = QStringLiteral("group.callNotJoined");
    } else if (member.speaking) {
        key = QStringLiteral("group.callSpeaking");
    } else if (member.micOn) {
        key = QStringLiteral("call.micOnState");
    } else {
        key = QStringLiteral("group.callMuted");
    }
    return { member, groupCallNameOf(member, i18n), i18n.t(key) };
}

int GroupCallMemberModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant GroupCallMemberModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const GroupCallMemberRow& row = m_rows.at(index.row());
    const GroupCallMember& m = row.member;
    switch (role) {
    case UserIdRole:
        return m.userId;
    case NameRole:
        return row.displayName;
    case AvatarRole:
        return m.avatar;
    case IsMeRole:
        return m.isMe;
    case InCallRole:
        return m.inCall;
    case MicOnRole:
        return m.micOn;
    case SharingRole:
        return m.sharing;
    case SpeakingRole:
        return m.speaking;
    case StatusRole:
        return row.status;
    default:
        return {};
    }
}

QHash<int, QByteArray> GroupCallMemberModel::roleNames() const
{
    return { { UserIdRole, "userId" }, { NameRole, "name" }, { AvatarRole, "avatar" },
        { IsMeRole, "isMe" }, { InCallRole, "inCall" }, { MicOnRole, "micOn" },
        { SharingRole, "sharing" }, { SpeakingRole, "speaking" }, { StatusRole, "status" } };
}

void GroupCallMemberModel::setRows(QList<GroupCallMemberRow> rows)
{
    // Order counts too: going from a, b to b, a is a different list and resets the model.
    const auto sameMembers = [&rows, this] {
        if (rows.size() != m_rows.size()) {
            return false;
        }
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).member.userId != m_rows.at(i).member.userId) {
                return false;
            }
        }
        return true;
    };
    if (sameMembers()) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (!(rows.at(i) == m_rows.at(i))) {
                m_rows[i] = rows.at(i);
                const QModelIndex at = index(int(i));
                // Names no roles, which tells views that any of the row's values may have changed.
                Q_EMIT dataChanged(at, at);
            }
        }
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    // Comes after the reset so that listeners read the new count; a mere reordering emits it as
    // well.
    Q_EMIT countChanged();
}

} // namespace vt
