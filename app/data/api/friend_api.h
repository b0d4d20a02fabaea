#pragma once

#include <QString>

#include <QCoroTask>

namespace vt {

class ApiClient;
struct ApiPage;

// Friends and friend requests. Every operation but applyPage answers the reply's "msg" and
// leaves failures to the caller, which shows its own text.
class FriendApi {
public:
    explicit FriendApi(ApiClient& client);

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
