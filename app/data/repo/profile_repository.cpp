/*
 * Passes the account pages' forms on to the account, auth and upload APIs and hands back the
 * reply's message, the avatar address or the updated user. The calls are independent of each
 * other, and an exception from an API passes straight through to the awaiting page.
 */
#include "data/repo/profile_repository.h"

#include "data/api/account_api.h"
#include "data/api/auth_api.h"
#include "data/api/upload_api.h"

namespace vt {

ProfileRepository::ProfileRepository(
    AccountApi& account, AuthApi& auth, UploadApi& upload, QObject* parent)
    : QObject(parent)
    , m_account(account)
    , m_auth(auth)
    , m_upload(upload)
{
}

// The returned user is built from the arguments, not from the reply. If the request throws, the
// merge is not reached and the caller keeps its old user.
QCoro::Task<UserInfo> ProfileRepository::updateProfile(UserInfo user, ProfileForm form)
{
    const QJsonObject body = form.payload();
    co_await m_account.updateUserInfo(body.value(QLatin1String("realname")).toString(),
        body.value(QLatin1String("email")).toString(), int(form.sex),
        body.value(QLatin1String("motto")).toString());
    co_return mergeProfile(user, form);
}

QCoro::Task<QString> ProfileRepository::uploadAvatar(QString filePath)
{
    const QJsonValue data = co_await m_upload.uploadAvatar(std::move(filePath));
    co_return avatarUrlOf(data);
}

// The code type must fit the later step: 3 for a password change, 4 for an account change.
QCoro::Task<QString> ProfileRepository::sendCode(QString account, bool forPasswordChange)
{
    co_return co_await m_auth.sendCodeMessage(
        std::move(account), forPasswordChange ? kPasswordCodeType : kAccountCodeType);
}

QCoro::Task<QString> ProfileRepository::changePassword(PasswordForm form)
{
    // Values are read back from the payload by key; a key the payload leaves out arrives as an
    // empty string.
    const QJsonObject body = form.payload();
    co_return co_await m_account.editPasswordMessage(
        body.value(QLatin1String("password")).toString(),
        body.value(QLatin1String("code")).toString(),
        body.value(QLatin1String("originalPassword")).toString());
}

QCoro::Task<QString> ProfileRepository::changeAccount(AccountForm form)
{
    const QJsonObject body = form.payload();
    co_return co_await m_account.editAccountMessage(body.value(QLatin1String("account")).toString(),
        body.value(QLatin1String("code")).toString(),
        body.value(QLatin1String("newCode")).toString());
}

QCoro::Task<QString> ProfileRepository::cancelAccount(QString password)
{
    co_return co_await m_account.deleteAccountMessage(std::move(password));
}

} // namespace vt
