#pragma once

#include "data/model/user_info.h"
#include "data/repo/account_forms.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

namespace vt {

class AuthApi;
class AccountApi;
class UploadApi;

// The one way from the account pages to the backend: profile, avatar, codes, password,
// account change and cancellation. It keeps no state and catches nothing: the pages own
// progress, countdowns and navigation. The profile save and the avatar upload show their
// failure themselves before throwing; the other four leave that to the page.
class ProfileRepository : public QObject {
    Q_OBJECT
public:
    // Verification code purposes, as the server numbers them.
    static constexpr int kPasswordCodeType = 3;
    static constexpr int kAccountCodeType = 4;

    ProfileRepository(
        AccountApi& account, AuthApi& auth, UploadApi& upload, QObject* parent = nullptr);

    // The user with the saved fields laid over it; the reply's data is not read.
    QCoro::Task<UserInfo> updateProfile(UserInfo user, ProfileForm form);
    // The new avatar's address, "" when the reply has none.
    QCoro::Task<QString> uploadAvatar(QString filePath);
    // The reply's message ("" when none) of each of the four below.
    QCoro::Task<QString> sendCode(QString account, bool forPasswordChange);
    QCoro::Task<QString> changePassword(PasswordForm form);
    QCoro::Task<QString> changeAccount(AccountForm form);
    QCoro::Task<QString> cancelAccount(QString password);

private:
    AccountApi& m_account;
    AuthApi& m_auth;
    UploadApi& m_upload;
};

} // namespace vt
