// Sign-in, registration, device binding and the server configuration.
#include "demo_backend.h"

#include <QRandomGenerator>

namespace vt::test {
namespace {

// Accepts a "c" followed by a whole number, so "c12" gives 12, while "12", "c" and "cx" give 0.
// Callers read 0 as "no connection named".
int connectionOf(const QJsonValue& clientId)
{
    const QString text = demoText(clientId);
    bool ok = false;
    const int n = text.startsWith(u'c') ? text.mid(1).toInt(&ok) : 0;
    return ok ? n : 0;
}

// The bearer token of a request ("" when none).
QString tokenOf(const RecordedRequest& request)
{
    // The scheme word is matched without regard to case and its 7 characters are cut off. A header
    // without it is returned whole, so a bare token works too.
    QString token = QString::fromUtf8(request.headers.value("authorization")).trimmed();
    if (token.startsWith(u"Bearer ", Qt::CaseInsensitive)) {
        token = token.mid(7).trimmed();
    }
    return token;
}

} // namespace

// Handlers keep references to the backend and its store, so both have to outlive the routes. The
// four routes registered with a final `false` leave their DemoCaller unused; the later ones rely
// on it for the user's id.
void installSessionRoutes(DemoBackend& demo)
{
    DemoStore& store = demo.store();

    demo.route(
        QStringLiteral("/common/pub/getSystemInfo"),
        [&store](const RecordedRequest&, const DemoCaller&) { return demoOk(store.config()); },
        false);

    // {"account", "type"}: 1 sign-in, 2 registration, 3 password change, 4 account change.
    demo.route(
        QStringLiteral("/common/pub/sendCode"),
        [&demo, &store](const RecordedRequest& request, const DemoCaller&) {
            const QJsonObject body = request.json();
            const QString account = demoText(body.value(u"account")).trimmed();
            const qint64 type = demoInt(body.value(u"type"));
            if (account.isEmpty()) {
                return demoFail(QStringLiteral("请输入账号"));
            }
            // What follows depends on who owns the account. Type 2 needs a free one, type 3 the
            // caller's own, type 4 the caller's own or a free one, and other types, such as
            // sign-in, an existing one.
            const DemoUser* owner = store.userByAccount(account);
            const bool known = owner != nullptr;
            if (type == 2 && known) {
                return demoFail(QStringLiteral("该账号已注册"));
            }
            if (type == 3 || type == 4) {
                // Account pages: the caller's own account, or (type 4) a new one nobody uses.
                const DemoUser* caller = store.userByToken(tokenOf(request));
                // This handler gets no usable caller, so the account pages identify the user from
                // the request's token themselves.
                if (!caller) {
                    return ScriptedReply::envelope(-1);
                }
                if (known && owner->id != caller->id) {
                    return demoFail(QStringLiteral("该账号已被使用"));
                }
                if (!known && type == 3) {
                    return demoFail(QStringLiteral("账号不存在"));
                }
            } else if (type != 2 && !known) {
                return demoFail(QStringLiteral("账号不存在"));
            }
            QString code = store.demoCode();
            if (code.isEmpty()) {
                // The upper bound is exclusive, so the result lies between 100000 and 999999 and
                // has six digits without padding.
                code = QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
            }
            // The code is filed under the trimmed account; login and registration trim the same
            // way, so " bob " and "bob" meet on one entry. The reply itself does not contain the
            // code.
            demo.issueCode(account, code);
            return demoOk(QJsonObject {}, QStringLiteral("验证码已发送"));
        },
        false);

    // {"account", "password", "code", "client_id", "rememberMe"}: a code when given, else the
    // password.
    demo.route(
        QStringLiteral("/common/Pub/login"),
        [&demo, &store](const RecordedRequest& request, const DemoCaller&) {
            const QJsonObject body = request.json();
            const QString account = demoText(body.value(u"account")).trimmed();
            const QString code = demoText(body.value(u"code")).trimmed();
            // Unlike the account and the code, the password is not trimmed: surrounding spaces
            // count.
            const QString password = demoText(body.value(u"password"));
            if (account.isEmpty()) {
                return demoFail(QStringLiteral("请输入账号"));
            }
            DemoUser* user = store.userByAccount(account);
            // A non-empty code decides alone. If it is wrong the sign-in fails, even when a
            // correct password came with it.
            if (!code.isEmpty()) {
                // The user is tested first, so takeCode is not called for an unknown account.
                if (!user || !demo.takeCode(account, code)) {
                    return demoFail(QStringLiteral("验证码错误或已过期"));
                }
            } else if (!user || password.isEmpty() || user->password != password) {
                return demoFail(QStringLiteral("账号或密码错误"));
            }
            const QString token = store.issueToken(user->id);
            // The client_id is optional. Without a usable one the sign-in still succeeds, and the
            // connection can be tied to the user later through bindUid.
            if (const int connection = connectionOf(body.value(u"client_id"))) {
                demo.bind(connection, user->id);
            }
            return demoOk(QJsonObject {
                { QStringLiteral("authToken"), token },
                { QStringLiteral("userInfo"), store.userInfoJson(*user) },
            });
        },
        false);

    // {"account", "realname", "password", "repass", "code"}
    demo.route(
        QStringLiteral("/common/pub/register"),
        [&demo, &store](const RecordedRequest& request, const DemoCaller&) {
            const QJsonObject body = request.json();
            const QString account = demoText(body.value(u"account")).trimmed();
            const QString password = demoText(body.value(u"password"));
            if (account.isEmpty()) {
                return demoFail(QStringLiteral("请输入账号"));
            }
            if (store.userByAccount(account)) {
                return demoFail(QStringLiteral("该账号已注册"));
            }
            if (password.isEmpty()) {
                return demoFail(QStringLiteral("请输入密码"));
            }
            if (password != demoText(body.value(u"repass"))) {
                return demoFail(QStringLiteral("两次输入的密码不一致"));
            }
            // With regAuth() at 0 the code is not looked at. Otherwise it is taken last, so a
            // mismatch in "repass" leaves the issued code untouched for another try.
            if (store.regAuth() != 0
                && !demo.takeCode(account, demoText(body.value(u"code")).trimmed())) {
                return demoFail(QStringLiteral("验证码错误或已过期"));
            }
            QString realname = demoText(body.value(u"realname")).trimmed();
            // A blank name falls back to the account. Registration issues no token, so the client
            // still has to sign in afterwards.
            const DemoUser& user
                = store.addUser(account, realname.isEmpty() ? account : realname, password);
            return demoOk(store.userInfoJson(user), QStringLiteral("注册成功"));
        },
        false);

    // {"client_id"}: the token of the request ends, the connection forgets its user.
    demo.route(QStringLiteral("/common/Pub/logout"),
        [&demo, &store](const RecordedRequest& request, const DemoCaller& caller) {
            const int connection = connectionOf(request.json().value(u"client_id"));
            // A client_id bound to somebody else is ignored, so one user's logout cannot detach
            // another's connection. The token is revoked either way.
            if (connection && demo.userOfConnection(connection) == caller.id()) {
                demo.unbind(connection);
            }
            store.revokeToken(caller.token);
            return demoOk(QJsonObject {});
        });

    // {"client_id", "user_id", "cid"}
    demo.route(QStringLiteral("/common/Pub/bindUid"),
        [&demo](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            if (demoText(body.value(u"user_id")) != caller.id()) {
                return demoFail(QStringLiteral("用户与登录状态不符"));
            }
            const int connection = connectionOf(body.value(u"client_id"));
            // The number must belong to a connection the loopback server lists at this moment; a
            // well-formed but closed "c7" is refused.
            if (!connection || !demo.loopback().connections().contains(connection)) {
                return demoFail(QStringLiteral("连接不存在"));
            }
            demo.bind(connection, caller.id());
            return demoOk();
        });

    // {"client_id", "group_id"}: group pushes reach every member's connections anyway.
    demo.route(QStringLiteral("/common/pub/bindGroup"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            // This checks membership and changes nothing: an unknown group and a group without the
            // caller get the same failure.
            const DemoGroup* group = store.group(demoText(request.json().value(u"group_id")));
            if (!group || !group->member(caller.id())) {
                return demoFail(QStringLiteral("你不在该群聊中"));
            }
            return demoOk();
        });
}

} // namespace vt::test
