/*
 * Builds the member list a call page shows from the room's participants and the group's roster,
 * and answers small questions about it. groupCallMembersOf() first removes repeated ids from both
 * inputs, then adds a row per participant, then a row per absent roster member, and sorts last.
 * The other functions only read such a list or a conversation id.
 */
#include "domain/group_call/group_call_view.h"

#include <algorithm>

namespace vt {

QList<GroupCallMember> GroupCallView::inCallMembers() const
{
    QList<GroupCallMember> out;
    for (const GroupCallMember& m : members) {
        if (m.inCall) {
            out << m;
        }
    }
    return out;
}

QList<GroupCallMember> groupCallMembersOf(const SfuRoomView& room, const QList<GroupMember>& roster,
    const QString& selfId, bool microphoneEnabled)
{
    // A repeated id keeps its first position and its last value.
    QList<SfuParticipant> participants;
    for (const SfuParticipant& p : room.participants) {
        const auto it = std::find_if(participants.begin(), participants.end(),
            [&p](const SfuParticipant& q) { return q.userId == p.userId; });
        if (it == participants.end()) {
            participants << p;
        } else {
            *it = p;
        }
    }
    QList<GroupMember> known;
    for (const GroupMember& m : roster) {
        const auto it = std::find_if(
            known.begin(), known.end(), [&m](const GroupMember& k) { return k.id == m.id; });
        if (it == known.end()) {
            known << m;
        } else {
            *it = m;
        }
    }
    // Returns a pointer into `known`, which stays valid because that list is not changed after
    // this point.
    const auto rosterEntry = [&known](const QString& id) -> const GroupMember* {
        const auto it = std::find_if(
            known.begin(), known.end(), [&id](const GroupMember& k) { return k.id == id; });
        return it == known.end() ? nullptr : &*it;
    };

    QList<GroupCallMember> out;
    for (const SfuParticipant& p : std::as_const(participants)) {
        const GroupMember* entry = rosterEntry(p.userId);
        GroupCallMember m;
        m.userId = p.userId;
        m.name = entry ? entry->displayName : QString();
        m.avatar = entry ? entry->avatar : QString();
        // The room says which participant is me; selfId is consulted only for roster members
        // outside the call, further down.
        m.isMe = p.isMe;
        m.inCall = true;
        // The room may still report my microphone while my switch is already off.
        m.micOn = (p.isMe && !microphoneEnabled) ? false : p.micOn;
        m.sharing = p.sharing;
        m.speaking = room.activeSpeaker && *room.activeSpeaker == p.userId;
        out << m;
    }
    for (const GroupMember& k : std::as_const(known)) {
        const bool present = std::any_of(participants.begin(), participants.end(),
            [&k](const SfuParticipant& p) { return p.userId == k.id; });
        if (present) {
            continue;
        }
        // The call flags keep their defaults, so an absent member shows as not in the call, silent
        // and not sharing.
        GroupCallMember m;
        m.userId = k.id;
        m.name = k.displayName;
        m.avatar = k.avatar;
        m.isMe = k.id == selfId;
        out << m;
    }
    // Stable, so equal ranks keep room order or roster order. Rows B (in call), C (absent), me
    // (absent) become me, B, C: being me outranks being in the call.
    std::stable_sort(
        out.begin(), out.end(), [](const GroupCallMember& a, const GroupCallMember& b) {
            if (a.isMe != b.isMe) {
                return a.isMe;
            }
            return a.inCall && !b.inCall;
        });
    return out;
}

std::optional<GroupCallMember> groupCallSharerAmong(const QList<GroupCallMember>& members)
{
    for (const GroupCallMember& m : members) {
        if (m.inCall && m.sharing && !m.isMe) {
            return m;
        }
    }
    return std::nullopt;
}

QString groupCallRoomId(const QString& conversationId)
{
    static const QString prefix = QStringLiteral("group-");
    // A bare "group-" yields an empty id.
    return conversationId.startsWith(prefix) ? conversationId.mid(prefix.size()) : conversationId;
}

} // namespace vt
