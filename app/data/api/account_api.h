#pragma once

#include <QString>

#include <QCoroTask>

namespace vt {

class ApiClient;

// The signed-in user's own profile and account: profile edits, the password and account
// change pages, cancelling the account and confirming a scanned sign-in code.
class AccountApi {
public:
    explicit AccountApi(ApiClient& client);

    // Failures are shown, then thrown.
    QCoro::Task<> updateUserInfo(QString realname, QString email, int sex, QString motto);

    // Each answers the reply's "msg"; failures are left to the caller.
    QCoro::Task<QString> deleteAccountMessage(QString password);
    QCoro::Task<QString> editAccountMessage(QString account, QString code, QString newCode);
    QCoro::Task<QString> editPasswordMessage(
        QString password, QString code, QString originalPassword);
    // Confirms a scanned sign-in code. Quiet.
    QCoro::Task<QString> tokenLoginMessage(QString token);

private:
    ApiClient& m_client;
};

} // namespace vt
