#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>

namespace vt {

class ApiClient;
struct ApiPage;
struct ListedContact;
class UserDetail;
struct UserSearchResult;

// Friends, friend requests and other users. The friend operations (add, del, setNickname,
// acceptApply) answer the reply's "msg" and leave failures to the caller, which shows its own
// text; the lists and look-ups show failures, then throw.
class FriendApi {
public:
    explicit FriendApi(ApiClient& client);

    QCoro::Task<QList<ListedContact>> friendList();
    // The same list as the text of each entry, for reading a long list one entry at a time.
    QCoro::Task<QList<QByteArray>> friendListTexts();
    // "group_id" is sent only for a group id (trimmed, beginning with "group-").
    QCoro::Task<UserDetail> userInfo(QString userId, QString groupId = {});
    // Users whose account or name matches; rows without a user id are left out.
    QCoro::Task<QList<UserSearchResult>> searchUser(QString keywords);

    static constexpr int kPendingCountLimit = 50;
    static constexpr int kPageLimit = 10;
    // Friend requests: `isMine` 0 for the received ones. Failures are shown.
    QCoro::Task<ApiPage> applyPage(int page, int limit, int isMine);
    QCoro::Task<QString> add(QString userId, QString remark);
    // `id` travels as a number when it is one.
    QCoro::Task<QString> del(QString id, bool isBlack);
    QCoro::Task<QString> setNickname(QString friendId, QString nickname);
    QCoro::Task<QString> acceptApply(QString friendId, bool accept);

private:
    ApiClient& m_client;
};

} // namespace vt
