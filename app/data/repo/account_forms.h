#pragma once

#include "data/model/user_info.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace vt {

// What the profile page edits. Values are kept as typed; the checks look at them trimmed and
// the payload sends them trimmed too, so what passed the check is what the server gets.
struct ProfileForm {
    QString realName;
    QString email;
    qint64 sex = 0; // 1 man, 0 woman; other server values are kept as they are
    QString motto;

    // The user's realname, or the display name when the realname is empty; empty without a
    // user.
    [[nodiscard]] static ProfileForm fromUser(const std::optional<UserInfo>& user);
    // The translation key of the first failing rule, or none.
    [[nodiscard]] std::optional<QString> validationErrorKey() const;
    // {"realname", "email", "sex", "motto"}.
    [[nodiscard]] QJsonObject payload() const;
    // "ProfileForm(name, email, sex=1)"; the motto is left out.
    [[nodiscard]] QString toString() const;

    friend bool operator==(const ProfileForm&, const ProfileForm&) = default;
};

// The password change: a code sent to the user's own account, or the current password.
// Passwords are never trimmed.
struct PasswordForm {
    QString code;
    QString originalPassword;
    QString password;
    QString repass;

    // {"password", "code", "originalPassword"}; the code trimmed.
    [[nodiscard]] QJsonObject payload() const;
};

// The account change: the new account (an e-mail address) and the codes sent to it and to the
// current account.
struct AccountForm {
    QString account;
    QString newCode;
    QString code;

    // {"account", "code", "newCode"}, each trimmed.
    [[nodiscard]] QJsonObject payload() const;
};

// One or more characters that are neither blank nor "@", an "@", such characters, a ".", such
// characters, and nothing else.
[[nodiscard]] const QRegularExpression& emailPattern();
[[nodiscard]] bool isEmailAddress(const QString& text);

// The user with the form's realname, e-mail, sex and motto (also in its raw map). A display
// name equal to the old realname follows the new one; any other display name and everything
// else stay.
[[nodiscard]] UserInfo mergeProfile(const UserInfo& user, const ProfileForm& form);
// The user with a new avatar (also in its raw map).
[[nodiscard]] UserInfo mergeAvatar(const UserInfo& user, const QString& url);
// The avatar address of an upload reply: a text as it is, else the first present of "url",
// "avatar", "path" of a map, as text ("" when none).
[[nodiscard]] QString avatarUrlOf(const QJsonValue& data);

} // namespace vt
