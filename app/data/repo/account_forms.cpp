/*
 * Builds the request bodies of the profile, password and account forms and applies accepted
 * changes to a local UserInfo. A ProfileForm starts from fromUser, is checked by
 * validationErrorKey and sent as payload; mergeProfile then reads that same payload, so the local
 * user holds the trimmed values that were sent. The merge functions return a changed copy and
 * leave their argument alone. They set both the typed fields and the raw map, which must agree.
 */
#include "data/repo/account_forms.h"

#include "core/util/json.h"

namespace vt {

ProfileForm ProfileForm::fromUser(const std::optional<UserInfo>& user)
{
    if (!user) {
        return {};
    }
    return ProfileForm {
        .realName = user->realname.isEmpty() ? user->displayName : user->realname,
        .email = user->email,
        .sex = user->sex,
        .motto = user->motto,
    };
}

std::optional<QString> ProfileForm::validationErrorKey() const
{
    // The name is checked before the address, so with both wrong the name's key is returned. An
    // empty address passes, as e-mail is optional.
    if (realName.trimmed().isEmpty()) {
        return QStringLiteral("user.inputNickname");
    }
    const QString address = email.trimmed();
    if (!address.isEmpty() && !isEmailAddress(address)) {
        return QStringLiteral("common.correctEmail");
    }
    return std::nullopt;
}

QJsonObject ProfileForm::payload() const
{
    return QJsonObject {
        { QStringLiteral("realname"), realName.trimmed() },
        { QStringLiteral("email"), email.trimmed() },
        { QStringLiteral("sex"), sex },
        { QStringLiteral("motto"), motto },
    };
}

QString ProfileForm::toString() const
{
    return QStringLiteral("ProfileForm(%1, %2, sex=%3)").arg(realName, email).arg(sex);
}

QJsonObject PasswordForm::payload() const
{
    return QJsonObject {
        { QStringLiteral("password"), password },
        { QStringLiteral("code"), code.trimmed() },
        { QStringLiteral("originalPassword"), originalPassword },
    };
}

QJsonObject AccountForm::payload() const
{
    return QJsonObject {
        { QStringLiteral("account"), account.trimmed() },
        { QStringLiteral("code"), code.trimmed() },
        { QStringLiteral("newCode"), newCode.trimmed() },
    };
}

const QRegularExpression& emailPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    return pattern;
}

bool isEmailAddress(const QString& text)
{
    // The text is not trimmed here, and a leading blank fails the match, so callers trim first.
    return emailPattern().match(text).hasMatch();
}

UserInfo mergeProfile(const UserInfo& user, const ProfileForm& form)
{
    const QJsonObject sent = form.payload();
    UserInfo merged = user;
    merged.realname = sent.value(QLatin1String("realname")).toString();
    // A display name that only repeated the old name is that name: it follows the new one.
    // One the server keeps apart from the name stays as it was.
    const bool nameCopy = !user.realname.trimmed().isEmpty()
        && user.displayName.trimmed() == user.realname.trimmed();
    if (nameCopy) {
        merged.displayName = merged.realname;
    }
    merged.email = sent.value(QLatin1String("email")).toString();
    merged.sex = form.sex;
    merged.motto = form.motto;
    // The raw map is what the session persists: start from the full object when it is empty.
    QJsonObject raw = user.toJson();
    // The payload's keys are also the raw map's keys. Renaming one only in payload() would leave
    // the old value in the raw map.
    for (auto it = sent.begin(); it != sent.end(); ++it) {
        raw.insert(it.key(), it.value());
    }
    if (nameCopy) {
        raw.insert(QStringLiteral("displayName"), merged.displayName);
    }
    merged.raw = raw;
    return merged;
}

UserInfo mergeAvatar(const UserInfo& user, const QString& url)
{
    UserInfo merged = user;
    merged.avatar = url;
    QJsonObject raw = user.toJson();
    // toJson ran on the old user, so the new address has to be put in separately.
    raw.insert(QStringLiteral("avatar"), url);
    merged.raw = raw;
    return merged;
}

QString avatarUrlOf(const QJsonValue& data)
{
    if (data.isString()) {
        return data.toString();
    }
    const QJsonObject map = json::asMap(data);
    // The order of the names decides: a map with both "url" and "path" gives the "url" value.
    return json::asText(json::firstPresent(map, { u"url", u"avatar", u"path" }), QString());
}

} // namespace vt
