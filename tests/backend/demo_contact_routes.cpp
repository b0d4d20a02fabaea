// Friends and friend requests ("/enterprise/friend/"); groups are in demo_group_routes.cpp.
#include "demo_backend.h"

#include <algorithm>

namespace vt::test {
namespace {

// Builds the row the index route sends for one request. Both "friend_id" and "id" carry the
// request's own id, and the update route reads that same value back as "friend_id". The stored
// time is divided by 1000, so 1700000000123 goes out as 1700000000.
QJsonObject requestJson(const DemoStore& store, const DemoFriendRequest& r, bool mine)
{
    QJsonObject json {
        { QStringLiteral("friend_id"), r.id },
        { QStringLiteral("id"), r.id },
        { QStringLiteral("status"), r.status },
        { QStringLiteral("remark"), r.remark },
        { QStringLiteral("create_time"), r.time / 1000 },
        { QStringLiteral("user_id_info"), store.userBlockJson(r.to) },
    };
    // The client shows the requester of a received request and the target of a sent one.
    json.insert(QStringLiteral("create_user_info"),
        mine ? QJsonValue(QJsonValue::Null) : QJsonValue(store.userBlockJson(r.from)));
    return json;
}

void installFriendRoutes(DemoBackend& demo)
{
    // The handlers below capture this reference, and one captures demo itself, so they may only
    // run while the DemoBackend is alive.
    DemoStore& store = demo.store();
    const QString friendPath = QStringLiteral("/enterprise/friend/");

    // {"page", "limit", "is_mine"}: received (0) or sent (1) requests, newest first.
    demo.route(friendPath + QStringLiteral("index"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            const bool mine = demoInt(body.value(u"is_mine")) == 1;
            // A page below 1 counts as 1, which keeps the offset below from going negative; the
            // limit is held within 1 to 100.
            const qint64 page = std::max<qint64>(1, demoInt(body.value(u"page"), 1));
            const qint64 limit = std::clamp<qint64>(demoInt(body.value(u"limit"), 10), 1, 100);
            QList<DemoFriendRequest> rows;
            for (const DemoFriendRequest& r : store.friendRequests()) {
                if ((mine ? r.from : r.to) == caller.id()) {
                    // The add route appends new requests at the end of the store's list, so
                    // prepending turns that order round.
                    rows.prepend(r);
                }
            }
            QJsonArray list;
            // Page 2 with a limit of 10 starts at offset 10 and takes rows 10 to 19. A page past
            // the end gives an empty list, not an error.
            for (const DemoFriendRequest& r : rows.mid((page - 1) * limit, limit)) {
                list.append(requestJson(store, r, mine));
            }
            // The total is the count of matching rows before paging, so the client can tell
            // whether more pages follow.
            return ScriptedReply::page(list, rows.size());
        });

    // {"user_id", "remark"}
    demo.route(friendPath + QStringLiteral("add"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            const QString target = demoText(body.value(u"user_id"));
            // The checks run from existence to self to friendship, and nothing is stored until
            // they have passed.
            if (!store.user(target)) {
                return demoFail(QStringLiteral("用户不存在"));
            }
            if (target == caller.id()) {
                return demoFail(QStringLiteral("不能添加自己为好友"));
            }
            if (store.areFriends(caller.id(), target)) {
                return demoFail(QStringLiteral("对方已经是你的好友"));
            }
            const QString remark = demoText(body.value(u"remark"));
            // A request still waiting (status 2) from the same sender to the same target is
            // refreshed in place. Asking twice therefore changes the remark and time but adds no
            // second row.
            for (DemoFriendRequest& r : store.friendRequests()) {
                if (r.from == caller.id() && r.to == target && r.status == 2) {
                    r.remark = remark;
                    r.time = store.now();
                    return demoOk({}, QStringLiteral("好友申请已发送"));
                }
            }
            store.friendRequests().append(DemoFriendRequest {
                store.nextRequestId(), caller.id(), target, remark, 2, store.now() });
            return demoOk({}, QStringLiteral("好友申请已发送"));
        });

    // {"friend_id" (the request), "status" (accept)}: both sides get "appendContact".
    demo.route(friendPath + QStringLiteral("update"),
        [&demo, &store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            const qint64 id = demoInt(body.value(u"friend_id"));
            // Taken by reference, so that *it below is the stored request and not an entry of a
            // copy.
            auto& requests = store.friendRequests();
            // Matching on the recipient as well as the id means a sender cannot answer their own
            // request; it is reported as not found.
            const auto it = std::find_if(requests.begin(), requests.end(),
                [&](const DemoFriendRequest& r) { return r.id == id && r.to == caller.id(); });
            if (it == requests.end()) {
                return demoFail(QStringLiteral("好友申请不存在"));
            }
            // Status 2 means unanswered. Any other value ends here, so a request is answered once.
            if (it->status != 2) {
                return demoFail(QStringLiteral("该申请已处理"));
            }
            const bool agree = demoFlag(body.value(u"status"));
            answerFriendRequest(demo, *it, agree, caller.connection);
            if (!agree) {
                return demoOk({}, QStringLiteral("已拒绝"));
            }
            return demoOk({}, QStringLiteral("已同意"));
        });

    // {"id" (the friend's user id), "is_black"}
    demo.route(friendPath + QStringLiteral("del"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const QString id = demoText(request.json().value(u"id"));
            if (!store.areFriends(caller.id(), id)) {
                return demoFail(QStringLiteral("对方不是你的好友"));
            }
            store.unfriend(caller.id(), id);
            return demoOk({}, QStringLiteral("已删除"));
        });

    // {"friend_id" (the friendship, or the friend's user id), "nickname"}
    demo.route(friendPath + QStringLiteral("setNickname"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            const QString key = demoText(body.value(u"friend_id"));
            // The key is tried as the friend's user id first. Only if that finds nothing is it
            // compared with the friendship numbers, so a user id wins when a key could be either.
            DemoFriendship* found = store.friendship(caller.id(), key);
            for (const DemoFriendship& f : store.friendsOf(caller.id())) {
                if (!found && QString::number(f.id) == key) {
                    // The loop variable is const, so the friendship is looked up again by user id
                    // to get a pointer that can be written through.
                    found = store.friendship(caller.id(), f.friendId);
                }
            }
            if (!found) {
                return demoFail(QStringLiteral("对方不是你的好友"));
            }
            // Surrounding spaces are dropped; a blank nickname is stored as an empty one.
            found->nickname = demoText(body.value(u"nickname")).trimmed();
            return demoOk({}, QStringLiteral("备注已修改"));
        });
}

} // namespace

void installContactRoutes(DemoBackend& demo)
{
    installFriendRoutes(demo);
    installGroupRoutes(demo);
}

} // namespace vt::test
