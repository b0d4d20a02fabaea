/*
 * Runs the API classes against a LoopbackBackend and checks what they send and what they make of
 * the replies. pathRows() is the central table: a row holds a call, the path and content that must
 * arrive, and whether its failure is shown to the user. everyPath() and failureShownOrQuiet() both
 * walk it, so one new row gets both checks. One ApiClient, store and notice bus are built in
 * initTestCase() and shared, while init() clears replies, requests and notices between tests.
 * Notices come through the event loop, so flushNotices() must run before they are counted.
 */
#include "await.h"
#include "composition/services/services.h"
#include "core/config/app_config.h"
#include "core/net/api_client.h"
#include "core/net/network_access.h"
#include "core/notify/notice_bus.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/service_container.h"
#include "data/api/account_api.h"
#include "data/api/auth_api.h"
#include "data/api/chat_api.h"
#include "data/api/emoji_api.h"
#include "data/api/friend_api.h"
#include "data/api/group_api.h"
#include "data/api/report_api.h"
#include "data/api/scan_api.h"
#include "data/api/upload_api.h"
#include "data/model/listed_contact.h"
#include "data/model/user_detail.h"
#include "data/model/user_search_result.h"
#include "loopback_backend.h"
#include "prefs.h"
#include "test_main.h"
#include "test_text.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>

using namespace vt;
using vt::test::await;
using vt::test::LoopbackBackend;
using vt::test::RecordedRequest;
using vt::test::ScriptedReply;

namespace {

// Every API class over one client, as the container would build them.
struct Apis {
    explicit Apis(ApiClient& client)
        : account(client)
        , auth(client)
        , chat(client)
        , emoji(client)
        , friends(client)
        , group(client)
        , report(client)
        , scan(client)
        , upload(client)
    {
    }
    AccountApi account;
    AuthApi auth;
    ChatApi chat;
    EmojiApi emoji;
    FriendApi friends;
    GroupApi group;
    ReportApi report;
    ScanApi scan;
    UploadApi upload;
};

// One part of a multipart form as the backend must receive it. everyPath() compares parts by
// position, so their order in a row's list counts too.
struct ExpectedPart {
    QString name;
    QString fileName; // empty for a plain field
    QByteArray data;
};

// One backend path: how the method is called, and what must reach the backend.
struct Row {
    // Becomes the name of the test row. It is a bare pointer, so it must point to text that
    // outlives the row, as the string literals in pathRows() do.
    const char* name;
    // Used in two ways: everyPath() compares it with the path that arrived, and
    // failureShownOrQuiet() uses it to script the failing reply. A wrong path would therefore
    // break both tests.
    QString path;
    // Compared as a whole object, so a surplus or missing member fails the row, while the order of
    // members does not matter. It is not looked at when parts is filled.
    QJsonObject body; // the exact body (JSON calls)
    // An empty list marks the row as a JSON call; everyPath() chooses its branch by this alone.
    QList<ExpectedPart> parts; // the form (uploads)
    bool shown; // failures reach the notice bus
    // The task returns nothing, so whatever the API method answers is dropped here; results are
    // checked in tests of their own. The upload lambdas read their captured path from this
    // closure, so the Row must stay alive until the task has finished.
    std::function<QCoro::Task<>(Apis&)> call;
};

using vt::test::s;

// Files for the upload rows, made once per run in the test data folder.
struct Files {
    QString photo; // "原图 2.jpg", bytes "JPEG-BYTES"
    QString avatar; // "me.JPG"
    QString bare; // "avatar" (no extension)
    QString sticker; // "wink.gif"
};

// Returns the full path of the new file. A short write counts as a failure just like a failed
// open, and both end the program through qFatal, because the upload rows mean nothing without
// their files. The file is closed when f goes out of scope, so its bytes are written out before
// the caller uses the path.
QString writeFile(const QString& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir + u'/' + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// Serves both as the body of chat.sendMessage and as the "message" part of chat.uploadFile. Both
// expect exactly these members, so neither method may add, drop or rename one.
const QJsonObject kOutgoing {
    { QStringLiteral("id"), QStringLiteral("local-1") },
    { QStringLiteral("type"), QStringLiteral("image") },
    { QStringLiteral("toContactId"), QStringLiteral("u2") },
};

// Builds the table anew on each call. The upload rows copy their paths out of files, so the files
// must be written first. Expected bodies also fix changes of kind made on the way: friend.del gets
// the text 55 and sends the number 55, while u-55 stays text; setChatTop turns true into 1;
// delMessage leaves out msg_id when it is empty.
QList<Row> pathRows(const Files& files)
{
    // clang-format off
    return {
        // AuthApi
        { "auth.sendCode", s("/common/pub/sendCode"),
          { { s("account"), s("13800000000") }, { s("type"), 1 } }, {}, true,
          [](Apis& a) -> QCoro::Task<> { co_await a.auth.sendCode(s("13800000000"), 1); } },
        { "auth.sendCodeMessage", s("/common/pub/sendCode"),
          { { s("account"), s("a@b.c") }, { s("type"), 4 } }, {}, false,
          [](Apis& a) -> QCoro::Task<> { co_await a.auth.sendCodeMessage(s("a@b.c"), 4); } },
        { "auth.login", s("/common/Pub/login"),
          { { s("account"), s("alice") }, { s("password"), s(" pw ") }, { s("code"), s("") },
            { s("client_id"), s("c7") }, { s("rememberMe"), true } }, {}, true,
          [](Apis& a) -> QCoro::Task<> {
              // The blanks around the password are wanted: the expected body keeps " pw "
              // untrimmed. The empty code is still sent, as an empty text.
              AuthApi::LoginRequest request { .account = s("alice"), .password = s(" pw "),
                  .code = {}, .clientId = s("c7"), .rememberMe = true };
              co_await a.auth.login(request);
          } },
        { "auth.register", s("/common/pub/register"),
          { { s("account"), s("bob") }, { s("realname"), s("Bob") }, { s("password"), s("p1") },
            { s("repass"), s("p1") }, { s("code"), s("1234") } }, {}, true,
          [](Apis& a) -> QCoro::Task<> {
              // Filled by position, in the order account, realname, password, repass, code.
              AuthApi::RegisterRequest request { s("bob"), s("Bob"), s("p1"), s("p1"), s("1234") };
              co_await a.auth.registerAccount(request);
          } },
        { "auth.logout", s("/common/Pub/logout"), { { s("client_id"), s("c7") } }, {}, false,
          [](Apis& a) -> QCoro::Task<> { co_await a.auth.logout(s("c7")); } },
        { "auth.bindUid", s("/common/Pub/bindUid"),
          { { s("client_id"), s("c7") }, { s("user_id"), s("42") }, { s("cid"), s("") } }, {},
          false, [](Apis& a) -> QCoro::Task<> { co_await a.auth.bindUid(s("c7"), s("42"), {}); } },
        { "auth.bindGroup", s("/common/pub/bindGroup"),
          { { s("client_id"), s("c7") }, { s("group_id"), s("group-9") } }, {}, false,
          [](Apis& a) -> QCoro::Task<> { co_await a.auth.bindGroup(s("c7"), s("group-9")); } },

        // ChatApi
        { "chat.sendMessage", s("/enterprise/im/sendMessage"), kOutgoing, {}, true,
          [](Apis& a) -> QCoro::Task<> { co_await a.chat.sendMessage(kOutgoing); } },
        { "chat.uploadFile", s("/common/upload/uploadFile"), {},
          { { s("message"), {}, json::encode(kOutgoing) },
            { s("file"), s("原图 2.jpg"), "JPEG-BYTES" } }, true,
          [p = files.photo](Apis& a) -> QCoro::Task<> {
              // The second argument says which file to read and the third which name to send. The
              // form carries the JSON message first and the file after it.
              co_await a.chat.uploadFile(kOutgoing, p, s("原图 2.jpg"));
          } },
        { "chat.sendToMsg", s("/enterprise/im/sendToMsg"),
          { { s("type"), s("webrtc") }, { s("call_id"), s("k1") } }, {}, false,
          [](Apis& a) -> QCoro::Task<> {
              const QJsonObject signal { { s("type"), s("webrtc") }, { s("call_id"), s("k1") } };
              co_await a.chat.sendToMsg(signal);
          } },
        { "chat.turnCredentials", s("/enterprise/im/turnCredentials"), {}, {}, false,
          [](Apis& a) -> QCoro::Task<> { co_await a.chat.turnCredentials(); } },
        { "account.tokenLoginMessage", s("/enterprise/im/tokenLogin"), { { s("token"), s("qr-t") } },
          {}, false,
          [](Apis& a) -> QCoro::Task<> { co_await a.account.tokenLoginMessage(s("qr-t")); } },
        { "chat.setChatTop", s("/enterprise/im/setChatTop"),
          { { s("id"), s("u2") }, { s("is_top"), 1 }, { s("is_group"), 0 } }, {}, true,
          [](Apis& a) -> QCoro::Task<> { co_await a.chat.setChatTop(s("u2"), true, 0); } },
        { "chat.isNotice", s("/enterprise/im/isNotice"),
          { { s("id"), s("group-9") }, { s("is_notice"), 0 }, { s("is_group"), 1 } }, {}, true,
          [](Apis& a) -> QCoro::Task<> { co_await a.chat.isNotice(s("group-9"), false, 1); } },
        { "chat.readAtMsg", s("/enterprise/im/readAtMsg"), { { s("toContactId"), s("group-9") } },
          {}, false, [](Apis& a) -> QCoro::Task<> { co_await a.chat.readAtMsg(s("group-9")); } },
        { "chat.delMessage both ids", s("/enterprise/im/delMessage"),
          { { s("id"), s("88") }, { s("msg_id"), s("m-88") } }, {}, true,
          [](Apis& a) -> QCoro::Task<> { co_await a.chat.delMessage(s("88"), s("m-88")); } },
        { "chat.delMessage client id only", s("/enterprise/im/delMessage"),
          { { s("id"), s("local-1") } }, {}, true,
          [](Apis& a) -> QCoro::Task<> { co_await a.chat.delMessage(s("local-1"), {}); } },
        { "chat.forwardMessage", s("/enterprise/im/forwardMessage"),
          { { s("user_ids"), QJsonArray { s("u2"), s("group-9") } }, { s("msg_id"), s("m-1") } },
          {}, true,
          [](Apis& a) -> QCoro::Task<> {
              // Contacts and groups share one list: u2 and group-9 both travel in user_ids, in the
              // order given.
              const QStringList ids { s("u2"), s("group-9") };
              co_await a.chat.forwardMessage(ids, s("m-1"));
          } },
        { "chat.undoMessage", s("/enterprise/im/undoMessage"), { { s("msg_id"), s("m-2") } }, {},
          true, [](Apis& a) -> QCoro::Task<> { co_await a.chat.undoMessage({}, s("m-2")); } },
        { "chat.setMsgIsRead", s("/enterprise/im/setMsgIsRead"),
          { { s("toContactId"), s("group-9") }, { s("is_group"), 1 }, { s("fromUser"), s("u3") },
            { s("messages"), QJsonArray { QJsonObject { { s("fromUser"), s("u3") } } } } },
          {}, false,
          [](Apis& a) -> QCoro::Task<> {
              // The sender is given once but sent twice: as fromUser at the top and again in the
              // single entry of messages.
              co_await a.chat.setMsgIsRead(s("group-9"), 1, s("u3"));
          } },
        { "chat.getMessageList", s("/enterprise/im/getMessageList"),
          { { s("is_group"), 0 }, { s("toContactId"), s("u2") }, { s("last_id"), s("") },
            { s("page"), 1 }, { s("limit"), 20 } }, {}, true,
          [](Apis& a) -> QCoro::Task<> { co_await a.chat.getMessageList(0, s("u2"), {}, 1); } },
        { "chat.getMessageListPage", s("/enterprise/im/getMessageList"),
          { { s("toContactId"), s("u2") }, { s("is_group"), 0 }, { s("type"), s("all") },
            { s("keywords"), s("hello") }, { s("page"), 3 }, { s("limit"), 10 } }, {}, true,
          [](Apis& a) -> QCoro::Task<> {
              // The search text goes out trimmed, "  hello " as "hello". The limit of 10 comes
              // from the method itself, where getMessageList sends 20.
              co_await a.chat.getMessageListPage(s("u2"), 0, s("all"), s("  hello "), 3);
          } },
        { "chat.getMessageContextList", s("/enterprise/im/getMessageContext"),
          { { s("msg_id"), s("m-5") }, { s("is_group"), 1 }, { s("direction"), 2 } }, {}, true,
          [](Apis& a) -> QCoro::Task<> { co_await a.chat.getMessageContextList(s("m-5"), 1, 2); } },
        { "account.updateUserInfo", s("/enterprise/im/updateUserInfo"),
          { { s("realname"), s("Al") }, { s("email"), s("al@x.y") }, { s("sex"), 1 },
            { s("motto"), s("hi") } }, {}, true,
          [](Apis& a) -> QCoro::Task<> {
              co_await a.account.updateUserInfo(s("Al"), s("al@x.y"), 1, s("hi"));
          } },
        { "group.groupList", s("/enterprise/im/getGroupList"), {}, {}, true,
          [](Apis& a) -> QCoro::Task<> { co_await a.group.groupList(); } },
        { "friend.friendList", s("/enterprise/im/getFriendList"), {}, {}, true,
          [](Apis& a) -> QCoro::Task<> { co_await a.friends.friendList(); } },
        { "friend.userInfo", s("/enterprise/im/getUserInfo"), { { s("user_id"), s("u2") } }, {},
          true, [](Apis& a) -> QCoro::Task<> { co_await a.friends.userInfo(s("u2"), s("9")); } },
        { "friend.userInfo in group", s("/enterprise/im/getUserInfo"),
          { { s("user_id"), s("u2") }, { s("group_id"), s("group-9") } }, {}, true,
          [](Apis& a) -> QCoro::Task<> {
              // The group id is trimmed before it is sent. The row before this one passes a bare 9
              // as group and expects no group_id at all, so the two rows together fix which ids
              // are passed on.
              co_await a.friends.userInfo(s("u2"), s(" group-9 "));
          } },
        { "friend.searchUser", s("/enterprise/im/searchUser"), { { s("keywords"), s("ann") } }, {},
          true, [](Apis& a) -> QCoro::Task<> { co_await a.friends.searchUser(s(" ann ")); } },
        { "chat.getContacts", s("/enterprise/im/getContacts"), {}, {}, true,
          [](Apis& a) -> QCoro::Task<> { co_await a.chat.getContacts(); } },
        { "chat.delChat", s("/enterprise/im/delChat"),
          { { s("id"), s("u2") }, { s("is_group"), 0 } },
          {}, true, [](Apis& a) -> QCoro::Task<> { co_await a.chat.delChat(s("u2"), 0); } },
        { "account.deleteAccountMessage", s("/enterprise/im/deleteAccount"),
          { { s("password"), s(" secret ") } }, {}, false,
          [](Apis& a) -> QCoro::Task<> { co_await a.account.deleteAccountMessage(s(" secret ")); } },
        { "account.editAccountMessage", s("/enterprise/im/editAccount"),
          { { s("account"), s("new@x.y") }, { s("code"), s("11") }, { s("newCode"), s("22") } },
          {}, false,
          [](Apis& a) -> QCoro::Task<> {
              co_await a.account.editAccountMessage(s("new@x.y"), s("11"), s("22"));
          } },
        { "account.editPasswordMessage", s("/enterprise/im/editPassword"),
          { { s("password"), s("n") }, { s("code"), s("11") }, { s("originalPassword"), s("o") } },
          {}, false,
          [](Apis& a) -> QCoro::Task<> {
              // The new password comes first and the original one last, with the code between
              // them; n and o differ so that a swap would show in the body.
              co_await a.account.editPasswordMessage(s("n"), s("11"), s("o"));
          } },

        // EmojiApi
        { "emoji.list", s("/enterprise/emoji/index"), {}, {}, true,
          [](Apis& a) -> QCoro::Task<> { co_await a.emoji.list(); } },
        { "emoji.add", s("/enterprise/emoji/add"), { { s("file_id"), 31 } }, {}, true,
          [](Apis& a) -> QCoro::Task<> { co_await a.emoji.add(31); } },
        { "emoji.del", s("/enterprise/emoji/del"), { { s("ids"), QJsonArray { 1, 2 } } }, {}, true,
          [](Apis& a) -> QCoro::Task<> {
              // These ids travel as JSON numbers, unlike the user ids of the group calls, which
              // are sent as texts.
              const QList<qint64> ids { 1, 2 };
              co_await a.emoji.del(ids);
          } },
        { "emoji.move", s("/enterprise/emoji/move"), { { s("ids"), QJsonArray { 7 } } }, {}, true,
          [](Apis& a) -> QCoro::Task<> {
              const QList<qint64> ids { 7 };
              co_await a.emoji.move(ids);
          } },

        // FriendApi
        { "friend.applyPage", s("/enterprise/friend/index"),
          { { s("page"), 1 }, { s("limit"), 50 }, { s("is_mine"), 0 } }, {}, true,
          [](Apis& a) -> QCoro::Task<> {
              // The expected body spells out 50, so changing kPendingCountLimit makes this row
              // fail. The final 0 is sent as is_mine.
              co_await a.friends.applyPage(1, FriendApi::kPendingCountLimit, 0);
          } },
        { "friend.add", s("/enterprise/friend/add"),
          { { s("user_id"), s("u5") }, { s("remark"), s("from work") } }, {}, false,
          [](Apis& a) -> QCoro::Task<> { co_await a.friends.add(s("u5"), s("from work")); } },
        { "friend.del numeric id", s("/enterprise/friend/del"),
          { { s("id"), 55 }, { s("is_black"), true } }, {}, false,
          [](Apis& a) -> QCoro::Task<> { co_await a.friends.del(s("55"), true); } },
        { "friend.del text id", s("/enterprise/friend/del"),
          { { s("id"), s("u-55") }, { s("is_black"), false } }, {}, false,
          [](Apis& a) -> QCoro::Task<> { co_await a.friends.del(s("u-55"), false); } },
        { "friend.setNickname", s("/enterprise/friend/setNickname"),
          { { s("friend_id"), 8 }, { s("nickname"), s("Boss") } }, {}, false,
          [](Apis& a) -> QCoro::Task<> { co_await a.friends.setNickname(s("8"), s("Boss")); } },
        { "friend.acceptApply", s("/enterprise/friend/update"),
          { { s("friend_id"), 9 }, { s("status"), true } }, {}, false,
          [](Apis& a) -> QCoro::Task<> { co_await a.friends.acceptApply(s("9"), true); } },

        // GroupApi
        { "group.add", s("/enterprise/group/add"),
          { { s("user_ids"), QJsonArray { s("u2"), s("u3") } } }, {}, false,
          [](Apis& a) -> QCoro::Task<> {
              const QStringList ids { s("u2"), s("u3") };
              co_await a.group.add(ids);
          } },
        { "group.groupInfo", s("/enterprise/group/groupInfo"), { { s("group_id"), s("group-9") } },
          {}, true, [](Apis& a) -> QCoro::Task<> { co_await a.group.groupInfo(s("group-9")); } },
        { "group.groupInfo quiet", s("/enterprise/group/groupInfo"),
          { { s("group_id"), s("group-9") } }, {}, false,
          [](Apis& a) -> QCoro::Task<> { co_await a.group.groupInfo(s("group-9"), false); } },
        { "group.joinGroup", s("/enterprise/group/joinGroup"),
          { { s("group_id"), s("group-9") }, { s("inviteUid"), s("u2") } }, {}, true,
          [](Apis& a) -> QCoro::Task<> { co_await a.group.joinGroup(s("group-9"), s("u2")); } },
        { "group.groupSetting", s("/enterprise/group/groupSetting"),
          { { s("id"), s("group-9") },
            { s("setting"), QJsonObject { { s("invite"), s("1") }, { s("nospeak"), 2 } } } },
          {}, true,
          [](Apis& a) -> QCoro::Task<> {
              // Setting values keep the kind they were given: "1" must arrive as text and 2 as a
              // number.
              const QJsonObject setting { { s("invite"), s("1") }, { s("nospeak"), 2 } };
              co_await a.group.groupSetting(s("group-9"), setting);
          } },
        { "group.editName", s("/enterprise/group/editGroupName"),
          { { s("id"), s("group-9") }, { s("displayName"), s("Team") } }, {}, true,
          [](Apis& a) -> QCoro::Task<> { co_await a.group.editName(s("group-9"), s("Team")); } },
        { "group.userListPage", s("/enterprise/group/groupUserList"),
          { { s("group_id"), s("group-9") } }, {}, true,
          [](Apis& a) -> QCoro::Task<> { co_await a.group.userListPage(s("group-9")); } },
        { "group.userListMaps", s("/enterprise/group/groupUserList"),
          { { s("group_id"), s("group-9") } }, {}, true,
          [](Apis& a) -> QCoro::Task<> { co_await a.group.userListMaps(s("group-9")); } },
        { "group.addUser", s("/enterprise/group/addGroupUser"),
          { { s("id"), s("group-9") }, { s("user_ids"), QJsonArray { s("u4") } } }, {}, true,
          [](Apis& a) -> QCoro::Task<> {
              const QStringList ids { s("u4") };
              co_await a.group.addUser(s("group-9"), ids);
          } },
        { "group.removeUser leaving", s("/enterprise/group/removeUser"),
          { { s("id"), s("group-9") }, { s("user_id"), s("me") }, { s("is_black"), 0 } }, {}, true,
          [](Apis& a) -> QCoro::Task<> {
              // The last argument is a QJsonValue, so the caller decides its kind: the number 0
              // goes out here and the boolean true in the next row. The comparison of bodies tells
              // 0 from false.
              co_await a.group.removeUser(s("group-9"), s("me"), QJsonValue(0));
          } },
        { "group.removeUser blocking", s("/enterprise/group/removeUser"),
          { { s("id"), s("group-9") }, { s("user_id"), s("u4") }, { s("is_black"), true } }, {},
          true,
          [](Apis& a) -> QCoro::Task<> {
              co_await a.group.removeUser(s("group-9"), s("u4"), QJsonValue(true));
          } },
        { "group.removeGroup", s("/enterprise/group/removeGroup"), { { s("id"), s("group-9") } },
          {}, true, [](Apis& a) -> QCoro::Task<> { co_await a.group.removeGroup(s("group-9")); } },
        { "group.clearMessage", s("/enterprise/group/clearMessage"), { { s("id"), s("group-9") } },
          {}, true, [](Apis& a) -> QCoro::Task<> { co_await a.group.clearMessage(s("group-9")); } },
        { "group.setNoSpeak", s("/enterprise/group/setNoSpeak"),
          { { s("id"), s("group-9") }, { s("user_id"), s("u4") }, { s("noSpeakDay"), 1 },
            { s("noSpeakTimer"), 2 } }, {}, true,
          [](Apis& a) -> QCoro::Task<> {
              // Day and timer get different values, 1 and 2, so that exchanging them would show.
              co_await a.group.setNoSpeak(s("group-9"), s("u4"), 1, 2);
          } },
        { "group.setManager", s("/enterprise/group/setManager"),
          { { s("id"), s("group-9") }, { s("user_id"), s("u4") }, { s("role"), 2 } }, {}, true,
          [](Apis& a) -> QCoro::Task<> { co_await a.group.setManager(s("group-9"), s("u4"), 2); } },
        { "group.changeOwner", s("/enterprise/group/changeOwner"),
          { { s("id"), s("group-9") }, { s("user_id"), s("u4") } }, {}, true,
          [](Apis& a) -> QCoro::Task<> { co_await a.group.changeOwner(s("group-9"), s("u4")); } },
        { "group.setNotice", s("/enterprise/group/setNotice"),
          { { s("id"), s("group-9") }, { s("notice"), s("Friday 5pm") } }, {}, true,
          [](Apis& a) -> QCoro::Task<> {
              co_await a.group.setNotice(s("group-9"), s("Friday 5pm"));
          } },

        // ReportApi
        { "report.submit", s("/enterprise/report/submit"),
          { { s("to_user"), 42 }, { s("msg_id"), s("m-9") }, { s("server_id"), 900 },
            { s("group_id"), s("123") }, { s("reason"), s("fraud") }, { s("detail"), s("d") },
            { s("scene"), s("message") } }, {}, false,
          [](Apis& a) -> QCoro::Task<> {
              // Filled by position. The reported user 42 is given as text and sent as a number,
              // while the group id 123 stays text although it is made of digits too.
              ReportApi::Report report { s("42"), s("m-9"), 900, s("123"), s("fraud"), s("d"),
                  s("message") };
              co_await a.report.submit(report);
          } },

        // ScanApi
        { "scan.verify", s("/scan/group/tok-1"), { { s("realToken"), s("tok-1") } }, {}, false,
          [](Apis& a) -> QCoro::Task<> { co_await a.scan.verify(s("/scan/group/tok-1"), s("tok-1")); } },

        // UploadApi
        { "upload.uploadAvatar", s("/common/upload/uploadAvatar"), {},
          { { s("ext"), {}, "jpg" }, { s("file"), s("me.JPG"), "AVATAR" } }, true,
          [p = files.avatar](Apis& a) -> QCoro::Task<> { co_await a.upload.uploadAvatar(p); } },
        { "upload.uploadAvatar no extension", s("/common/upload/uploadAvatar"), {},
          { { s("ext"), {}, "png" }, { s("file"), s("avatar"), "BARE" } }, true,
          [p = files.bare](Apis& a) -> QCoro::Task<> { co_await a.upload.uploadAvatar(p); } },
        { "upload.uploadEmoji", s("/common/upload/uploadEmoji"), {},
          { { s("file"), s("wink.gif"), "GIF89a" } }, true,
          [p = files.sticker](Apis& a) -> QCoro::Task<> { co_await a.upload.uploadEmoji(p); } },
    };
    // clang-format on
}

} // namespace

// Qt Test runs the private slots below, and fills a test's table from the slot with the same name
// and the ending _data. All tests share one backend and one client, so a test must not count on
// what an earlier one scripted or recorded.
class TestApi : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    LoopbackBackend m_backend;
    // Members are destroyed from last to first, so the API objects and the client go before the
    // store, bus, network and clock that the client was given.
    std::unique_ptr<SystemClock> m_clock;
    std::unique_ptr<NetworkAccess> m_network;
    std::unique_ptr<NoticeBus> m_bus;
    std::unique_ptr<CredentialStore> m_prefs;
    std::unique_ptr<ApiClient> m_client;
    std::unique_ptr<Apis> m_apis;
    // Filled in initTestCase(). The first call of row() copies these paths into the table, so
    // changing them later has no effect on its rows.
    Files m_files;
    // Collects whatever the bus posts. The connection lasts for the whole run, so init() has to
    // empty the list between tests.
    QList<AppNotice> m_notices;

    // Notices are delivered from the event loop after the failing call has returned.
    void flushNotices() { QCoreApplication::processEvents(); }

    // The table is built on the first call and kept until the program ends. References to a row,
    // and the closures inside it, therefore stay valid while a call is awaited and the event loop
    // runs. The first call has to come after initTestCase() has set m_files, or the upload rows
    // would keep empty paths.
    const Row& row(int index)
    {
        static const QList<Row> all = pathRows(m_files);
        return all.at(index);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Own temporary folder: the shared test folders are emptied by other test programs.
        QStandardPaths::setTestModeEnabled(true);
        // A failed check in this slot stops the run, as Qt Test calls no test function after
        // initTestCase() has failed.
        QVERIFY(m_dir.isValid());
        QVERIFY(m_backend.start());
        // Set after the backend has started, which supplies the path, and before any network
        // object is built, so that the value is in place whenever one of them reads it.
        qputenv("VANTORELL_CA_FILE", m_backend.caFile().toUtf8());

        const QString dir = m_dir.path();
        m_prefs = vt::test::openPrefs(dir + QStringLiteral("/prefs.ini"));
        CredentialStore& store = *m_prefs;
        // everyPath() expects this very text in the authorization header. Saving is asynchronous,
        // so it is awaited before a client is built over the store.
        QVERIFY(vt::test::await(store.saveAuthToken(QStringLiteral("session-token"))));

        // The name on disk differs from the one that chat.uploadFile passes, 原图 2.jpg. The row can
        // pass only if the form carries the given name and not the one taken from the path.
        m_files.photo = writeFile(dir, QStringLiteral("local-copy.jpg"), "JPEG-BYTES");
        // The capitals test two rules at once: the "ext" part must be lowered to jpg, while the
        // file name must stay me.JPG.
        m_files.avatar = writeFile(dir, QStringLiteral("me.JPG"), "AVATAR");
        // With no dot in the name there is no extension to read, so the upload row expects png in
        // its "ext" part.
        m_files.bare = writeFile(dir, QStringLiteral("avatar"), "BARE");
        m_files.sticker = writeFile(dir, QStringLiteral("wink.gif"), "GIF89a");

        m_clock = std::make_unique<SystemClock>();
        m_network = std::make_unique<NetworkAccess>();
        m_bus = std::make_unique<NoticeBus>();
        // Passing this as the context ends the connection when the test object is destroyed, so
        // the lambda cannot run on a dead list.
        connect(m_bus.get(), &NoticeBus::noticePosted, this,
            [this](const AppNotice& n) { m_notices.append(n); });
        // The store, the clock, the network manager and the bus remain owned by this class, so
        // they have to live at least as long as the client.
        m_client = std::make_unique<ApiClient>(
            AppConfig(m_backend.host(), {}), store, *m_clock, m_network->manager(), m_bus.get());
        m_apis = std::make_unique<Apis>(*m_client);
    }

    // Goes from user to used: the API objects were built over the client, and the client over the
    // store. Resetting them in another order would leave one with a reference to a destroyed
    // object.
    void cleanupTestCase()
    {
        m_apis.reset();
        m_client.reset();
        m_prefs.reset();
    }

    // Qt Test calls this before every table row, not just once per test function. That is why
    // everyPath() can demand exactly one recorded request for each row.
    void init()
    {
        m_backend.clearScripts();
        m_backend.clearRequests();
        m_notices.clear();
    }

    // Only the index goes through the Qt table, and the test looks the row up itself, so Row with
    // its std::function need not be a Qt metatype. The count comes from a fresh list and the names
    // from the kept one; both are built from the same files, so the indexes match.
    void everyPath_data()
    {
        QTest::addColumn<int>("index");
        const int count = static_cast<int>(pathRows(m_files).size());
        for (int i = 0; i < count; ++i) {
            QTest::newRow(row(i).name) << i;
        }
    }

    // Each method posts once, to its path, with exactly the body (or form) of its path.
    void everyPath()
    {
        QFETCH(int, index);
        const Row& r = row(index);
        await(r.call(*m_apis));

        const QList<RecordedRequest> seen = m_backend.requests();
        // Rules out a repeated or additional request, and guards first() below: on an empty list
        // the comparison fails and the test returns.
        QCOMPARE(seen.size(), 1);
        const RecordedRequest& req = seen.first();
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.path, r.path);
        // The stored token is sent as it is, with no scheme word such as Bearer before it.
        QCOMPARE(req.headers.value("authorization"), QByteArray("session-token"));
        if (r.parts.isEmpty()) {
            // This call must send no bytes at all. Other calls without members, such as
            // group.groupList, are compared below with an empty JSON object instead.
            if (r.path.endsWith(u"/turnCredentials")) {
                QVERIFY2(req.body.isEmpty(), req.body.constData());
            } else {
                QCOMPARE(req.json(), r.body);
            }
            return;
        }
        // Only the start is compared, because the header goes on with a boundary.
        QVERIFY(req.headers.value("content-type").startsWith("multipart/form-data"));
        const auto parts = req.parts();
        // Must come before the loop, which uses the index of the received parts for r.parts as
        // well and would run past its end if more had arrived.
        QCOMPARE(parts.size(), r.parts.size());
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QCOMPARE(parts.at(i).name, r.parts.at(i).name);
            // For a plain field the expected name is empty, so a field sent as a file fails here.
            QCOMPARE(parts.at(i).fileName, r.parts.at(i).fileName);
            QCOMPARE(parts.at(i).data, r.parts.at(i).data);
        }
    }

    // Uses the same table, so each path is also tried with a failing reply.
    void failureShownOrQuiet_data() { everyPath_data(); }

    // A business failure always reaches the caller; the user is told only where the path's
    // failures are shown.
    void failureShownOrQuiet()
    {
        QFETCH(int, index);
        const Row& r = row(index);
        // Code 7 is a failure because it is not 0. The same message must turn up in the exception
        // and, for shown rows, in the notice.
        m_backend.setReply(r.path, ScriptedReply::envelope(7, {}, QStringLiteral("不行")));
        try {
            await(r.call(*m_apis));
            // QFAIL marks the failure and returns, so the catch below does not see it. An
            // exception of another type is not caught and fails the test as well.
            QFAIL("the failure must be thrown");
        } catch (const BusinessException& e) {
            QCOMPARE(e.code(), 7);
            QCOMPARE(e.message(), QStringLiteral("不行"));
        }
        // Needed for the quiet rows too: a notice still waiting in the event loop would otherwise
        // go unseen and the expected 0 would pass.
        flushNotices();
        QCOMPARE(m_notices.size(), r.shown ? 1 : 0);
        if (r.shown) {
            // std::get throws if the notice holds another alternative, so this line checks that it
            // is a toast as well as its text.
            QCOMPARE(std::get<ToastNotice>(m_notices.first()).text, QStringLiteral("不行"));
        }
    }

    void replyMessage_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with msg") << QJsonObject { { "code", 0 }, { "msg", "已发送" } }
                                  << QStringLiteral("已发送");
        QTest::newRow("without msg") << QJsonObject { { "code", 0 } } << QString();
        // Two leniencies in one row: the code "0" counts as success though it is text, and a null
        // message is read as empty text.
        QTest::newRow("null msg") << QJsonObject { { "code", "0" }, { "msg", QJsonValue() } }
                                  << QString();
    }

    void replyMessage()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, expected);
        // Both paths get the same reply, because both methods answer with its msg and have to
        // treat a missing or null one alike.
        m_backend.setReply(QStringLiteral("/common/pub/sendCode"), ScriptedReply::json(reply));
        m_backend.setReply(QStringLiteral("/enterprise/friend/add"), ScriptedReply::json(reply));
        QCOMPARE(await(m_apis->auth.sendCodeMessage(QStringLiteral("a"), 3)), expected);
        QCOMPARE(await(m_apis->friends.add(QStringLiteral("u"), {})), expected);
    }

    void listsKeepObjectsOnly()
    {
        const QString path = QStringLiteral("/enterprise/im/getContacts");
        // An object stands where a list belongs. The method must answer with an empty list and not
        // throw.
        m_backend.setReply(path, ScriptedReply::envelope(0, QJsonObject { { "id", "x" } }));
        QVERIFY(await(m_apis->chat.getContacts()).isEmpty());

        // Of the three items only the object is kept; the 5 and the "x" are passed over and do not
        // spoil the rest.
        m_backend.setReply(path,
            ScriptedReply::envelope(0, QJsonArray { QJsonObject { { "id", "u2" } }, 5, "x" }));
        const QList<QJsonObject> list = await(m_apis->chat.getContacts());
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().value("id").toString(), QStringLiteral("u2"));
        // getContacts shows its failures, so an empty list here proves that neither odd reply was
        // treated as one.
        flushNotices();
        QVERIFY(m_notices.isEmpty());
    }

    void pagesCarryCount()
    {
        // The count arrives as the text "12" and must be read as the number 12. It is the
        // backend's own figure and independent of the rows: one object is left after "skip" is
        // dropped.
        m_backend.setReply(QStringLiteral("/enterprise/friend/index"),
            ScriptedReply::json({ { "code", 0 }, { "count", "12" },
                { "data", QJsonArray { QJsonObject { { "id", 1 } }, "skip" } } }));
        const ApiPage page = await(m_apis->friends.applyPage(2, FriendApi::kPageLimit, 1));
        QCOMPARE(page.count, 12);
        QCOMPARE(page.rows.size(), 1);
    }

    void reportId_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("number") << QJsonObject { { "code", 0 },
            { "data", QJsonObject { { "report_id", 15 } } } }
                                << qint64(15);
        QTest::newRow("text") << QJsonObject { { "code", 0 },
            { "data", QJsonObject { { "report_id", "15" } } } }
                              << qint64(15);
        // A reply without a usable id still counts as success and gives 0, both when data is
        // missing and when it is a plain text.
        QTest::newRow("no data") << QJsonObject { { "code", 0 } } << qint64(0);
        QTest::newRow("data not a map")
            << QJsonObject { { "code", 0 }, { "data", "x" } } << qint64(0);
    }

    void reportId()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(qint64, expected);
        m_backend.setReply(QStringLiteral("/enterprise/report/submit"), ScriptedReply::json(reply));
        QCOMPARE(await(m_apis->report.submit({})), expected);
        // An empty reported user still travels, as text.
        QCOMPARE(m_backend.requests().first().json().value("to_user"), QJsonValue(QString()));
    }

    void uploadAnswers()
    {
        const QJsonObject stored { { "id", 99 }, { "msg_id", "m-99" } };
        m_backend.setReply(
            QStringLiteral("/common/upload/uploadFile"), ScriptedReply::envelope(0, stored));
        // The answer is the complete data object, compared member by member, so the numeric id 99
        // must not turn into text.
        QCOMPARE(await(m_apis->chat.uploadFile(kOutgoing, m_files.photo, QStringLiteral("a.jpg"))),
            stored);

        // The avatar's answer is the data as it came, whatever its shape.
        m_backend.setReply(QStringLiteral("/common/upload/uploadAvatar"),
            ScriptedReply::envelope(0, QStringLiteral("https://cdn.test/a.jpg")));
        QCOMPARE(await(m_apis->upload.uploadAvatar(m_files.avatar)),
            QJsonValue(QStringLiteral("https://cdn.test/a.jpg")));
    }

    void missingUploadFileFailsWithoutRequest()
    {
        bool thrown = false;
        try {
            // Any exception derived from std::exception will do; the test fixes that the call
            // fails, not with which type.
            await(m_apis->upload.uploadEmoji(QStringLiteral("/nonexistent/none.gif")));
        } catch (const std::exception&) {
            thrown = true;
        }
        QVERIFY(thrown);
        // The file has to be opened before anything is sent, so a missing one leaves the backend
        // without a request.
        QVERIFY(m_backend.requests().isEmpty());
    }

    void scanVerdictData()
    {
        const QString path = QStringLiteral("/scan/user/abc");
        m_backend.setReply(path, ScriptedReply::envelope(0));
        // Success without data gives an empty object and is no failure. The next reply is set for
        // the same path and takes the place of this one.
        QCOMPARE(await(m_apis->scan.verify(path, QStringLiteral("abc"))), QJsonObject());

        const QJsonObject verdict { { "action", "userInfo" }, { "id", "u2" } };
        m_backend.setReply(path, ScriptedReply::envelope(0, verdict));
        QCOMPARE(await(m_apis->scan.verify(path, QStringLiteral("abc"))), verdict);
    }

    void plainPath_data()
    {
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<QString>("expected"); // empty: refused
        const QString base = QStringLiteral("https://im.example.test");
        QTest::newRow("path") << "/qr/group/abc"
                              << "/qr/group/abc";
        QTest::newRow("trailing slash") << "/qr/group/"
                                        << "/qr/group/";
        // The path comes back in its encoded form: %20 must not be turned into a blank.
        QTest::newRow("encoded space kept") << "/qr/a%20b"
                                            << "/qr/a%20b";
        QTest::newRow("full address") << base + "/qr/abc"
                                      << "/qr/abc";
        // Host names are compared without regard to case, and 443 is the default port of https, so
        // this is the same host as the base address.
        QTest::newRow("full address, default port") << "https://IM.example.test:443/qr/abc"
                                                    << "/qr/abc";
        QTest::newRow("other host") << "https://evil.test/qr/abc"
                                    << "";
        // The API host is only the beginning of this longer host name. Comparing prefixes would
        // let it through, so the whole name has to match.
        QTest::newRow("host suffix") << "https://im.example.test.evil.test/qr"
                                     << "";
        QTest::newRow("other port") << "https://im.example.test:8443/qr/abc"
                                    << "";
        QTest::newRow("other scheme") << "http://im.example.test/qr/abc"
                                      << "";
        QTest::newRow("ftp") << "ftp://im.example.test/qr/abc"
                             << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "";
        // Everything before the @ is user information; the real host is the name after it.
        QTest::newRow("user info to other host") << "https://im.example.test@evil.test/qr"
                                                 << "";
        // The host is right this time, so the row shows that user information is refused for its
        // own sake.
        QTest::newRow("user info on our host") << "https://a.com@im.example.test/qr"
                                               << "";
        // A text that starts with two slashes names a host, not a path, and would resolve to
        // another server.
        QTest::newRow("network path") << "//evil.test/qr/abc"
                                      << "";
        QTest::newRow("double slash inside") << "/qr//abc"
                                             << "";
        QTest::newRow("dot dot") << "/qr/../admin"
                                 << "";
        // %2e and %2E both mean a dot, so dot segments must be recognised in encoded form and in
        // either case.
        QTest::newRow("encoded dot dot") << "/qr/%2e%2E/admin"
                                         << "";
        QTest::newRow("dot") << "/qr/./abc"
                             << "";
        // Once decoded, this would be a slash and split one segment into two, so the path would
        // mean something else to whoever decodes it.
        QTest::newRow("encoded slash") << "/qr%2Fabc"
                                       << "";
        QTest::newRow("encoded slash lower") << "/qr%2fabc"
                                             << "";
        QTest::newRow("encoded backslash") << "/qr%5Cabc"
                                           << "";
        QTest::newRow("backslash") << "/qr\\abc"
                                   << "";
        QTest::newRow("query") << "/qr/abc?x=1"
                               << "";
        // The query has no text, but its question mark is there. Testing only whether the query
        // text is empty would miss this case.
        QTest::newRow("empty query") << "/qr/abc?"
                                     << "";
        QTest::newRow("fragment") << "/qr/abc#top"
                                  << "";
        QTest::newRow("relative") << "qr/abc"
                                  << "";
        QTest::newRow("control character") << "/qr/a\nb"
                                           << "";
        // %0A is the encoded form of the line break in the row above; both spellings are refused.
        QTest::newRow("encoded control character") << "/qr/a%0Ab"
                                                   << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void plainPath()
    {
        QFETCH(QString, scanned);
        QFETCH(QString, expected);
        const auto got
            = ScanApi::plainPath(scanned, QUrl(QStringLiteral("https://im.example.test/")));
        // A refusal is turned into empty text for the comparison. The next line is needed as well,
        // since an accepted but empty path would look the same here.
        QCOMPARE(got.value_or(QString()), expected);
        QCOMPARE(got.has_value(), !expected.isEmpty());
    }

    void verifyRefusesForeignPathWithoutRequest_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("network path") << "//evil.test/qr/abc";
        QTest::newRow("dot dot") << "/qr/../x/abc";
        QTest::newRow("query") << "/qr/abc?next=https://evil.test";
        QTest::newRow("other host") << "https://evil.test/qr/abc";
        // Plain paths on the API host that are not verification paths.
        QTest::newRow("off the allow-list") << "/enterprise/im/deleteAccount";
        // The shape is that of a verification path, but admin is not a kind that verify() accepts,
        // as it does group and user in other tests.
        QTest::newRow("unknown kind") << "/scan/admin/abc";
        QTest::newRow("extra segment") << "/scan/user/abc/def";
        // plainPath() accepts a trailing slash, as its own table shows, so verify() has to notice
        // by itself that the token is missing.
        QTest::newRow("no token") << "/scan/user/";
        // %2Eabc decodes to .abc, which is no dot segment, and the path is refused all the same.
        QTest::newRow("encoded dot") << "/scan/user/%2Eabc";
    }

    void verifyRefusesForeignPathWithoutRequest()
    {
        QFETCH(QString, path);
        try {
            // The second argument is a usable token in every row, so the path alone is the cause
            // of the refusal.
            await(m_apis->scan.verify(path, QStringLiteral("abc")));
            QFAIL("a foreign path must be refused");
        } catch (const UnknownApiException& e) {
            QCOMPARE(e.message(), ScanApi::refusedMessage());
        }
        QVERIFY(m_backend.requests().isEmpty());
        // The refusal reaches the caller as an exception only. Running the event loop first makes
        // sure that no notice is still on its way.
        flushNotices();
        QVERIFY(m_notices.isEmpty());
    }

    void providersBuildOverTheOneClient()
    {
        ServiceContainer c;
        vt::registerServices(c);
        // Given after the registration and before the first get(), so that the API objects are
        // built over this client. m_client keeps the ownership.
        c.provide<ApiClient>(m_client.get());
        // Two lookups must return the same address: the container builds one ChatApi and hands it
        // out again.
        QCOMPARE(&c.get<ChatApi>(), &c.get<ChatApi>());
        (void)c.get<AuthApi>();
        (void)c.get<EmojiApi>();
        (void)c.get<FriendApi>();
        (void)c.get<GroupApi>();
        (void)c.get<ReportApi>();
        (void)c.get<ScanApi>();
        (void)c.get<UploadApi>();
        QVERIFY(c.has<UploadApi>());
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the class, for its slots to be found.
VT_TEST_GUILESS_MAIN(TestApi)
#include "test_api.moc"
