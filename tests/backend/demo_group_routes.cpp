// Groups ("/enterprise/group/"): members and roles, settings, notice, mutes with their end
// time, clearing, leaving and disbanding, with the live events the other members get.
#include "demo_backend.h"

#include <algorithm>

namespace vt::test {
namespace {

// Wraps an event's data in the {"type", "data"} shape that the live events in these routes share.
QJsonObject frame(const QString& type, const QJsonObject& data)
{
    return QJsonObject { { QStringLiteral("type"), type }, { QStringLiteral("data"), data } };
}

// The group of a request and the caller's membership; an answer when it cannot go on.
struct GroupAccess {
    // Points into the store, so it must not be used once the group has been removed.
    DemoGroup* group = nullptr;
    // Points into the group's member list. Adding or removing members can move the entries, so
    // read the role before doing either.
    DemoMember* me = nullptr;
    // When this is empty, both pointers above are set and the role is sufficient. Handlers must
    // test it before touching either pointer.
    std::optional<ScriptedReply> refusal;
};

// Shared gate for the routes that need membership. Roles count downwards in power: 1 is the owner,
// 2 a manager, 3 a plain member. maxRole is the weakest role let through, so 1 admits the owner
// alone, 2 adds managers and 3 admits any member.
GroupAccess access(DemoStore& store, const QJsonValue& id, const DemoCaller& caller, int maxRole)
{
    GroupAccess out;
    out.group = store.group(demoText(id));
    if (!out.group) {
        out.refusal = demoFail(QStringLiteral("群聊不存在"));
        return out;
    }
    out.me = out.group->member(caller.id());
    if (!out.me) {
        // The role test sits in the else branch because there is no member entry to read a role
        // from here.
        out.refusal = demoFail(QStringLiteral("你不在该群聊中"));
    } else if (out.me->role > maxRole) {
        out.refusal = demoFail(QStringLiteral("没有权限"));
    }
    return out;
}

// Sends one frame to the group's current members, skipping the connection given as except, which
// is normally the caller's own. Routes that remove a member or the group must call this first,
// while the list still holds the people to tell.
void pushToMembers(DemoBackend& demo, const DemoGroup& group, const QJsonObject& frame, int except)
{
    for (const QString& member : group.memberIds()) {
        demo.pushToUser(member, frame, except);
    }
}

// Adds users to a group; each newcomer's devices get "addGroup".
void admit(DemoBackend& demo, DemoGroup& group, const QStringList& users, int except)
{
    DemoStore& store = demo.store();
    for (const QString& id : users) {
        // Unknown users and existing members are skipped without an error. The membership test
        // also sees entries added earlier in this loop, so an id listed twice is admitted once.
        if (store.user(id) && !group.member(id)) {
            // Newcomers start with role 3 and no mute.
            group.members.append(DemoMember { id, 3, 0, 0 });
            store.conversation(id, group.conversationId());
            // The contact data is built for each recipient separately, after the member entry
            // exists.
            demo.pushToUser(
                id, frame(QStringLiteral("addGroup"), store.groupContactJson(group, id)), except);
        }
    }
}

// Turns the two mute fields into a length in milliseconds. Timers 1 to 4 are fixed lengths of 10
// minutes, 1 hour, 3 hours and 24 hours, and take precedence over days. Any other timer falls back
// to days, held within 0 to 365: timer 0 with 2 days gives 172800000, and 0 with 0 gives 0, which
// the caller reads as no mute.
qint64 muteMs(qint64 days, qint64 timer)
{
    // The 64-bit type matters, since 365 days is 31536000000 ms and would overflow 32 bits.
    static constexpr qint64 minute = 60 * 1000;
    switch (timer) {
    case 1:
        return 10 * minute;
    case 2:
        return 60 * minute;
    case 3:
        return 180 * minute;
    case 4:
        return 24 * 60 * minute;
    default:
        return std::clamp<qint64>(days, 0, 365) * 24 * 60 * minute;
    }
}

} // namespace

void installGroupRoutes(DemoBackend& demo)
{
    DemoStore& store = demo.store();
    const QString g = QStringLiteral("/enterprise/group/");

    // {"user_ids"}: a new group owned by the caller.
    demo.route(g + QStringLiteral("add"),
        [&demo, &store](const RecordedRequest& request, const DemoCaller& caller) {
            QStringList users = demoTextList(request.json().value(u"user_ids"));
            // The caller becomes the owner through a separate argument, so their id is taken out
            // of the list. A list naming only the caller is then empty and refused.
            users.removeAll(caller.id());
            if (users.isEmpty()) {
                return demoFail(QStringLiteral("请选择人员"));
            }
            // Every id is checked before the group is created, so one unknown user refuses the
            // request and leaves no half-filled group.
            for (const QString& id : users) {
                if (!store.user(id)) {
                    return demoFail(QStringLiteral("用户不存在"));
                }
            }
            DemoGroup& group = store.addGroup({}, caller.id(), users);
            for (const QString& member : group.memberIds()) {
                // The owner is among the members, so their other devices hear of the group too.
                // The connection that asked is left out because it gets the group in the reply.
                demo.pushToUser(member,
                    frame(QStringLiteral("addGroup"), store.groupContactJson(group, member)),
                    caller.connection);
            }
            return demoOk(store.groupContactJson(group, caller.id()));
        });

    // {"group_id"}: anybody may look a group up (scanned codes).
    demo.route(g + QStringLiteral("groupInfo"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const DemoGroup* group = store.group(demoText(request.json().value(u"group_id")));
            if (!group) {
                return demoFail(QStringLiteral("群聊不存在"));
            }
            // The caller's id is passed on without a membership test.
            return demoOk(store.groupInfoJson(*group, caller.id()));
        });

    // {"group_id", "inviteUid"}
    demo.route(g + QStringLiteral("joinGroup"),
        [&demo, &store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            DemoGroup* group = store.group(demoText(body.value(u"group_id")));
            if (!group) {
                return demoFail(QStringLiteral("群聊不存在"));
            }
            // Someone already in the group skips the checks and simply gets the group's
            // information, so scanning a code twice does no harm.
            if (!group->member(caller.id())) {
                // A group without an "invite" setting counts as open. When it is closed, joining
                // still works if "inviteUid" names a current member.
                const bool open = demoFlag(group->setting.value(u"invite"), true);
                if (!open && !group->member(demoText(body.value(u"inviteUid")))) {
                    return demoFail(QStringLiteral("该群不允许加入"));
                }
                admit(demo, *group, { caller.id() }, caller.connection);
            }
            return demoOk(store.groupInfoJson(*group, caller.id()));
        });

    // {"id", "setting"}: merged over the stored setting.
    demo.route(g + QStringLiteral("groupSetting"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            GroupAccess a = access(store, body.value(u"id"), caller, 2);
            if (a.refusal) {
                return *a.refusal;
            }
            const QJsonObject setting = body.value(u"setting").toObject();
            // Only the keys sent are overwritten; the others keep their values. Sending {"invite":
            // 0} leaves the rest of the setting alone.
            for (auto it = setting.begin(); it != setting.end(); ++it) {
                a.group->setting.insert(it.key(), it.value());
            }
            return demoOk(store.groupContactJson(*a.group, caller.id()));
        });

    // {"id", "displayName"}
    demo.route(g + QStringLiteral("editGroupName"),
        [&demo, &store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            GroupAccess a = access(store, body.value(u"id"), caller, 2);
            if (a.refusal) {
                return *a.refusal;
            }
            // Trimming comes before the empty test, so a name made of spaces is refused too.
            const QString name = demoText(body.value(u"displayName")).trimmed();
            if (name.isEmpty()) {
                return demoFail(QStringLiteral("群名称不能为空"));
            }
            a.group->name = name;
            pushToMembers(demo, *a.group,
                frame(QStringLiteral("editGroupName"),
                    QJsonObject { { QStringLiteral("id"), a.group->conversationId() },
                        { QStringLiteral("displayName"), name } }),
                caller.connection);
            return demoOk();
        });

    // {"group_id"}
    demo.route(g + QStringLiteral("groupUserList"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            GroupAccess a = access(store, request.json().value(u"group_id"), caller, 3);
            if (a.refusal) {
                return *a.refusal;
            }
            QJsonArray rows;
            for (const DemoMember& m : a.group->members) {
                rows.append(store.memberJson(m));
            }
            // The whole list goes out as one page, so the total equals the number of rows.
            return ScriptedReply::page(rows, rows.size());
        });

    // {"id", "user_ids"}: members invite when the group allows it, managers always.
    demo.route(g + QStringLiteral("addGroupUser"),
        [&demo, &store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            GroupAccess a = access(store, body.value(u"id"), caller, 3);
            if (a.refusal) {
                return *a.refusal;
            }
            // Only plain members depend on the group's setting, which counts as allowed when
            // absent. Roles 1 and 2 pass regardless.
            if (a.me->role == 3 && !demoFlag(a.group->setting.value(u"invite"), true)) {
                return demoFail(QStringLiteral("没有权限"));
            }
            const QStringList users = demoTextList(body.value(u"user_ids"));
            if (users.isEmpty()) {
                return demoFail(QStringLiteral("请选择人员"));
            }
            // Ids that are unknown or already in the group are dropped by admit(), so the reply is
            // a success even if nobody was added.
            admit(demo, *a.group, users, caller.connection);
            return demoOk();
        });

    // {"id", "user_id", "is_black"}: leaving oneself, or a manager removing a lower member.
    demo.route(g + QStringLiteral("removeUser"),
        [&demo, &store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            GroupAccess a = access(store, body.value(u"id"), caller, 3);
            if (a.refusal) {
                return *a.refusal;
            }
            const QString target = demoText(body.value(u"user_id"));
            const DemoMember* them = a.group->member(target);
            if (!them) {
                return demoFail(QStringLiteral("该用户不在群聊中"));
            }
            // The owner cannot leave, because the group would be left without one; changeOwner has
            // to come first.
            if (target == caller.id() && them->role == 1) {
                return demoFail(QStringLiteral("群主不能退出群聊，请先转让群主"));
            }
            // Removing somebody else takes role 1 or 2 and a target with a strictly higher number.
            // A manager (2) can remove a plain member (3) but not another manager or the owner.
            if (target != caller.id() && (a.me->role > 2 || them->role <= a.me->role)) {
                return demoFail(QStringLiteral("没有权限"));
            }
            // Sent before the removal so that the person being removed is still in the list and is
            // told as well.
            pushToMembers(demo, *a.group,
                frame(QStringLiteral("removeUser"),
                    QJsonObject { { QStringLiteral("user_id"), target },
                        { QStringLiteral("group_id"), a.group->conversationId() } }),
                caller.connection);
            // Both a.me and them may point at moved or erased entries after this line. The code
            // below uses only the group and the copied target id.
            a.group->members.removeIf([&](const DemoMember& m) { return m.userId == target; });
            store.dropConversation(target, a.group->conversationId());
            return demoOk();
        });

    // {"id"}: the owner disbands the group.
    demo.route(g + QStringLiteral("removeGroup"),
        [&demo, &store](const RecordedRequest& request, const DemoCaller& caller) {
            GroupAccess a = access(store, request.json().value(u"id"), caller, 1);
            if (a.refusal) {
                return *a.refusal;
            }
            // Copied while the group still exists, for use in the frame.
            const QString id = a.group->conversationId();
            // The members are read from the group, so the event has to go out before the store
            // drops it.
            pushToMembers(demo, *a.group,
                frame(QStringLiteral("removeGroup"),
                    QJsonObject {
                        { QStringLiteral("group_id"), id }, { QStringLiteral("id"), id } }),
                caller.connection);
            store.removeGroup(a.group->id);
            return demoOk();
        });

    // {"id"}: the owner clears the group's history for everybody.
    demo.route(g + QStringLiteral("clearMessage"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            GroupAccess a = access(store, request.json().value(u"id"), caller, 1);
            if (a.refusal) {
                return *a.refusal;
            }
            const QString id = a.group->conversationId();
            // Both conditions are needed: "to" holds a conversation id for group messages, and
            // isGroup keeps direct messages out. The group and its members stay.
            store.messages().removeIf(
                [&](const DemoMessage& m) { return m.isGroup && m.to == id; });
            return demoOk();
        });

    // {"id", "user_id", "noSpeakDay", "noSpeakTimer"}: both 0 lifts the mute.
    demo.route(g + QStringLiteral("setNoSpeak"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            GroupAccess a = access(store, body.value(u"id"), caller, 2);
            if (a.refusal) {
                return *a.refusal;
            }
            DemoMember* them = a.group->member(demoText(body.value(u"user_id")));
            if (!them) {
                return demoFail(QStringLiteral("该用户不在群聊中"));
            }
            // Same ranking as in removeUser: the target must be weaker than the caller. This also
            // stops callers from muting themselves.
            if (them->role <= a.me->role) {
                return demoFail(QStringLiteral("没有权限"));
            }
            const qint64 days = demoInt(body.value(u"noSpeakDay"));
            const qint64 length = muteMs(days, demoInt(body.value(u"noSpeakTimer")));
            // The end is stored as a point in time, not a length. With a 10-minute timer it is now
            // plus 600000; a length of 0 clears both fields and so lifts the mute.
            them->noSpeakTime = length > 0 ? store.now() + length : 0;
            them->noSpeakDay = length > 0 ? int(days) : 0;
            return demoOk();
        });

    // {"id", "user_id", "role"}: 2 appoints a manager, 3 makes a plain member.
    demo.route(g + QStringLiteral("setManager"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            GroupAccess a = access(store, body.value(u"id"), caller, 1);
            if (a.refusal) {
                return *a.refusal;
            }
            DemoMember* them = a.group->member(demoText(body.value(u"user_id")));
            const qint64 role = demoInt(body.value(u"role"));
            // The owner's role cannot be changed here, and role 1 cannot be handed out. That keeps
            // a single owner, with changeOwner as the way to pass ownership on.
            if (!them || them->role == 1 || (role != 2 && role != 3)) {
                return demoFail(QStringLiteral("无法设置该成员"));
            }
            them->role = int(role);
            return demoOk();
        });

    // {"id", "user_id"}
    demo.route(g + QStringLiteral("changeOwner"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            GroupAccess a = access(store, body.value(u"id"), caller, 1);
            if (a.refusal) {
                return *a.refusal;
            }
            DemoMember* them = a.group->member(demoText(body.value(u"user_id")));
            // Both pointers come from the same member list, so equal addresses mean the caller
            // named themselves. Without this test the next two lines would leave the group with no
            // owner.
            if (!them || them == a.me) {
                return demoFail(QStringLiteral("该用户不在群聊中"));
            }
            // The two roles change together: the target becomes owner and the former owner drops
            // to plain member, not manager.
            them->role = 1;
            a.me->role = 3;
            return demoOk();
        });

    // {"id", "notice"}
    demo.route(g + QStringLiteral("setNotice"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            GroupAccess a = access(store, body.value(u"id"), caller, 2);
            if (a.refusal) {
                return *a.refusal;
            }
            // The text is stored as sent, without trimming, so an empty one clears the notice.
            a.group->notice = demoText(body.value(u"notice"));
            return demoOk();
        });
}

} // namespace vt::test
