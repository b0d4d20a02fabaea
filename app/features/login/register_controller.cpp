/*
 * Holds the registration form's texts and runs its two requests, one for a verification code and
 * one for the registration itself. Bad input is answered with a toast and nothing is sent. The
 * site settings in the session store decide the account hint and whether a code is asked for, and
 * a change to them is passed on through one signal. After a successful registration the page
 * waits, then routes to sign-in.
 */
#include "features/login/register_controller.h"

#include "core/config/app_config.h"
#include "core/net/api_exception.h"
#include "core/router/app_router.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "data/store/session_store.h"
#include "domain/session/session_service.h"
#include "features/login/account_filter.h"

namespace vt {

RegisterController::RegisterController(LoginServices services, bool addAccount, QObject* parent)
    : LoginPageController(std::move(services), parent)
    , m_addAccount(addAccount)
{
    start();
}

RegisterController::~RegisterController() = default;

void RegisterController::setAccount(const QString& text)
{
    // The comparison uses the stripped text: adding only characters that are stripped changes
    // nothing and emits no signal.
    const QString filtered = AccountFilter::strip(text);
    if (m_account != filtered) {
        m_account = filtered;
        Q_EMIT accountChanged();
    }
}

void RegisterController::setNickname(const QString& text)
{
    if (m_nickname != text) {
        m_nickname = text;
        Q_EMIT nicknameChanged();
    }
}

void RegisterController::setPassword(const QString& text)
{
    if (m_password != text) {
        m_password = text;
        Q_EMIT passwordChanged();
    }
}

void RegisterController::setRepass(const QString& text)
{
    if (m_repass != text) {
        m_repass = text;
        Q_EMIT repassChanged();
    }
}

void RegisterController::setCode(const QString& text)
{
    if (m_code != text) {
        m_code = text;
        Q_EMIT codeChanged();
    }
}

void RegisterController::setBusy(bool on)
{
    if (m_busy != on) {
        m_busy = on;
        Q_EMIT busyChanged();
    }
}

void RegisterController::start()
{
    auto& session = services().session;
    // The lambda keeps the settings it last saw and compares, so a stateChanged that leaves
    // sysInfo alone does not refresh the page's bindings.
    connect(&session, &SessionStore::stateChanged, this,
        [this, &session, last = session.state().config.sysInfo]() mutable {
            if (session.state().config.sysInfo != last) {
                last = session.state().config.sysInfo;
                Q_EMIT configChanged();
            }
        });
    Q_EMIT configChanged();
}

qint64 RegisterController::regauth() const
{
    return services().session.state().config.sysInfo.regauth;
}

QString RegisterController::siteName() const
{
    return AppInfo::siteName(services().session.state().config.sysInfo.name);
}

QString RegisterController::footer() const
{
    return AppInfo::footer(siteName());
}

QString RegisterController::accountHintKey() const
{
    switch (regauth()) {
    case 1:
        return QStringLiteral("user.inputPhone");
    case 2:
        return QStringLiteral("user.inputEmail");
    case 3:
        return QStringLiteral("user.inputEmailOrPhone");
    // Values outside 1 to 3, 0 among them, get the general account hint.
    default:
        return QStringLiteral("user.inputAccountLimit");
    }
}

bool RegisterController::codeRowShown() const
{
    // Any non-zero value shows the row, so 4 would pair a code field with the general account
    // hint.
    return regauth() != 0;
}

void RegisterController::sendCode()
{
    runDetached(sendCodeTask(), QStringLiteral("[注册]"));
}

void RegisterController::submit()
{
    runDetached(registerTask(), QStringLiteral("[注册]"));
}

void RegisterController::goBack()
{
    popOr(m_addAccount ? QStringLiteral("/mine/accounts/add") : QStringLiteral("/login"));
}

OwnedTask<> RegisterController::sendCodeTask()
{
    // Trimmed as in registerTask, so an unchanged field gives both requests the same account.
    const QString account = m_account.trimmed();
    if (account.isEmpty()) {
        toastKey(QStringLiteral("user.inputAccount"));
        co_return;
    }
    try {
        co_await services().sessions.sendCode(account, 2);
    } catch (const ApiException& e) {
        // The REST layer has shown the failure already.
        log::warn(u"[注册]", u"发送验证码失败", e.message());
    }
}

OwnedTask<> RegisterController::registerTask()
{
    // Turns away a second submit while one runs, the two-second wait after success included.
    if (m_busy) {
        co_return;
    }
    const QString account = m_account.trimmed();
    const QString nickname = m_nickname.trimmed();
    if (account.isEmpty()) {
        toastKey(QStringLiteral("user.inputAccount"));
        co_return;
    }
    if (nickname.isEmpty()) {
        toastKey(QStringLiteral("user.inputNickname"));
        co_return;
    }
    // Passwords are taken as typed: blanks count, nothing is trimmed.
    if (m_password.isEmpty()) {
        toastKey(QStringLiteral("user.inputPass"));
        co_return;
    }
    // Both bounds are allowed: 6 and 16 pass, 5 and 17 do not. size() counts UTF-16 units, so a
    // character outside the basic plane, such as most emoji, counts as two.
    if (m_password.size() < kMinPasswordLength || m_password.size() > kMaxPasswordLength) {
        toastKey(QStringLiteral("user.passLimit"));
        co_return;
    }
    if (m_repass != m_password) {
        toastKey(QStringLiteral("user.samePass"));
        co_return;
    }
    // The code is sent only while its row is shown.
    const QString code = codeRowShown() ? m_code.trimmed() : QString();

    SessionService& sessions = services().sessions;
    AppRouter& router = services().router;
    Clock& clock = services().clock;
    const bool addAccount = m_addAccount;
    setBusy(true);
    try {
        // A failure throws past the toast, the wait and the navigation to the handlers below.
        co_await sessions.registerAccount(account, code, m_password, nickname, m_repass);
        toastKey(QStringLiteral("user.registerOk"));
        co_await clock.sleep(kDoneDelayMs);
        // The account handed on is the trimmed local, so edits made during the wait do not alter
        // it.
        if (addAccount) {
            // The add-account sign-in page takes this page's place with the new account.
            router.replace(router.locationOf(
                QStringLiteral("/mine/accounts/add"), { { QStringLiteral("account"), account } }));
        } else {
            router.go(QStringLiteral("/login"));
        }
    } catch (const ApiException& e) {
        // The REST layer has shown the server's message; the form keeps its texts.
        log::warn(u"[注册]", u"失败", e.message());
    } catch (...) {
        // Other exceptions leave the task, so the flag is cleared before rethrowing; otherwise
        // every later submit would be turned away.
        setBusy(false);
        throw;
    }
    // Reached after success and after an ApiException alike.
    setBusy(false);
}

} // namespace vt
