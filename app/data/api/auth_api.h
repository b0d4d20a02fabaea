#pragma once

#include <QJsonObject>
#include <QString>

#include <QCoroTask>

namespace vt {

class ApiClient;

// Sign-in, registration and device binding.
class AuthApi {
public:
    explicit AuthApi(ApiClient& client);

    // Sign-in code (type 1) or registration code (type 2). Failures are shown.
    QCoro::Task<QJsonObject> sendCode(QString account, int type);
    // A code asked from the password (3) or account (4) change page: the reply's "msg", empty
    // when absent. Failures are left to the caller.
    QCoro::Task<QString> sendCodeMessage(QString account, int type);

    struct LoginRequest {
        QString account;
        QString password;
        QString code;
        QString clientId; // the websocket connection id, empty when none
        bool rememberMe = false;
        // Signing in to another account while one is signed in: a session-ending failure only
        // shows its toast and keeps the current session.
        bool keepCurrentSession = false;
    };
    // The reply data with "authToken" and "userInfo". Failures are shown.
    QCoro::Task<QJsonObject> login(LoginRequest request);

    struct RegisterRequest {
        QString account;
        QString realname;
        QString password;
        QString repass;
        QString code;
    };
    // "register" is a C++ keyword. Failures are shown.
    QCoro::Task<QJsonObject> registerAccount(RegisterRequest request);

    // Failures are left to the caller (the local sign-out goes on).
    QCoro::Task<QJsonObject> logout(QString clientId);
    // Binds the websocket connection and the push id to the user. Quiet.
    QCoro::Task<> bindUid(QString clientId, QString userId, QString cid);
    // Binds the websocket connection to a group's live messages. Quiet.
    QCoro::Task<> bindGroup(QString clientId, QString groupId);

private:
    ApiClient& m_client;
};

} // namespace vt
