#include "features/login/login_controller.h"

#include "core/config/app_config.h"
#include "core/net/api_exception.h"
#include "core/router/app_router.h"
#include "core/store/credential_store.h"
#include "core/ui/desktop_flags.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "data/store/session_store.h"
#include "domain/session/session_service.h"
#include "features/login/demo_login.h"

#include <QJsonObject>

#include <memory>

namespace vt {

namespace {

const QString kLoginAccountKey = QStringLiteral("LoginAccount");

} // namespace

LoginController::LoginController(
    LoginServices services, bool addAccount, QString prefilledAccount, QObject* parent)
    : LoginPageController(std::move(services), parent)
    , m_addAccount(addAccount)
    , m_prefilledAccount(std::move(prefilledAccount))
{
    start();
    if (m_addAccount) {
        // Another account signed in here (the form or the QR panel beside it): home, as the
        // route guard does for the first sign-in.
        SessionStore& session = this->services().session;
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(&session, &SessionStore::stateChanged, this,
            [this, &session, once, before = session.userId()] {
                if (session.signedIn() && session.userId() != before) {
                    disconnect(*once);
                    this->services().router.go(QStringLiteral("/"));
                }
            });
    }
}

LoginController::~LoginController() = default;

void LoginController::setAccount(const QString& text)
{
    if (m_account != text) {
        m_account = text;
        Q_EMIT accountChanged();
    }
}

void LoginController::setPassword(const QString& text)
{
    if (m_password != text) {
        m_password = text;
        Q_EMIT passwordChanged();
    }
}

void LoginController::setCode(const QString& text)
{
    if (m_code != text) {
        m_code = text;
        Q_EMIT codeChanged();
    }
}

void LoginController::setRememberMe(bool on)
{
    if (m_rememberMe != on) {
        m_rememberMe = on;
        Q_EMIT rememberMeChanged();
    }
}

void LoginController::setBusy(bool on)
{
    if (m_busy != on) {
        m_busy = on;
        Q_EMIT busyChanged();
    }
}

const GlobalConfig* LoginController::config() const
{
    return &services().session.state().config;
}

QString LoginController::siteName() const
{
    const GlobalConfig* c = config();
    return AppInfo::siteName(c ? c->sysInfo.name : SysInfo().name);
}

QString LoginController::footer() const
{
    return AppInfo::footer(siteName());
}

QString LoginController::introKey() const
{
    return m_addAccount ? QStringLiteral("user.loginOtherAccount")
                        : QStringLiteral("user.loginIntro");
}

bool LoginController::registrationOffered() const
{
    const GlobalConfig* c = config();
    return c && !services().flags.features() && c->sysInfo.regtype == 1;
}

bool LoginController::demoHintShown() const
{
    // The hint promises a filled-in password: without a demo password it would mislead.
    const GlobalConfig* c = config();
    return c && c->demoMode && !m_addAccount && !demo::demoPassword().isEmpty();
}

void LoginController::start()
{
    auto& session = services().session;
    auto& flags = services().flags;
    restoreRememberedAccount();
    prefillFromRoute();
    maybePrefillDemoAccount(session.state().config);

    // A configuration that arrives later may still prefill (once per page).
    connect(&session, &SessionStore::stateChanged, this,
        [this, &session, last = session.state().config]() mutable {
            const GlobalConfig& now = session.state().config;
            if (now == last && now.raw == last.raw) {
                return;
            }
            last = now;
            Q_EMIT configChanged();
            maybePrefillDemoAccount(now);
        });
    connect(&flags, &DesktopFlags::featuresChanged, this, &LoginController::configChanged);
    Q_EMIT configChanged();
}

void LoginController::restoreRememberedAccount()
{
    const std::optional<QJsonObject> entry = services().prefs.getJson(kLoginAccountKey);
    if (!entry) {
        return;
    }
    setAccount(json::asText(entry->value(QLatin1String("account"))));
    setPassword(json::asText(entry->value(QLatin1String("password"))));
    setCode(json::asText(entry->value(QLatin1String("code"))));
    setRememberMe(json::asBool(entry->value(QLatin1String("rememberMe"))));
}

void LoginController::prefillFromRoute()
{
    const QString account = m_prefilledAccount.trimmed();
    if (!account.isEmpty() && account != m_account) {
        setAccount(account);
        setPassword(QString());
        setCode(QString());
    }
}

void LoginController::maybePrefillDemoAccount(const GlobalConfig& config)
{
    // Without a demo password a drawn account could not sign in: leave the fields to the user.
    if (!config.demoMode || m_demoPrefilled || demo::demoPassword().isEmpty()) {
        return;
    }
    m_demoPrefilled = true;
    if (m_account.isEmpty()) {
        setAccount(demo::drawDemoAccount());
        setPassword(demo::demoPassword());
    }
}

void LoginController::toggleForget()
{
    // The placeholder password of code sign-in goes to the server only; the field keeps what
    // the user typed.
    m_codeMode = !m_codeMode;
    Q_EMIT codeModeChanged();
}

void LoginController::sendCode()
{
    runDetached(sendCodeTask(), QStringLiteral("[登录]"));
}

void LoginController::login()
{
    runDetached(loginTask(), QStringLiteral("[登录]"));
}

void LoginController::goBack()
{
    popOr(QStringLiteral("/"));
}

void LoginController::openRegister()
{
    auto& router = services().router;
    if (m_addAccount) {
        router.push(QStringLiteral("/mine/accounts/add/register"));
    } else {
        router.go(QStringLiteral("/login/register"));
    }
}

OwnedTask<> LoginController::sendCodeTask()
{
    const QString account = m_account.trimmed();
    if (account.isEmpty()) {
        toastKey(QStringLiteral("user.inputAccount"));
        co_return;
    }
    try {
        co_await services().sessions.sendCode(account, 1);
    } catch (const ApiException& e) {
        // The REST layer has shown the failure already.
        log::warn(u"[登录]", u"发送验证码失败", e.message());
    }
}

OwnedTask<> LoginController::loginTask()
{
    if (m_busy) {
        co_return;
    }
    const QString account = m_account.trimmed();
    if (account.isEmpty()) {
        toastKey(QStringLiteral("user.inputAccount"));
        co_return;
    }
    const bool codeMode = m_codeMode;
    const QString code = m_code.trimmed();
    if (codeMode && code.isEmpty()) {
        toastKey(QStringLiteral("user.inputCaptcha"));
        co_return;
    }
    // A password of blanks is a password: it is never trimmed.
    if (!codeMode && m_password.isEmpty()) {
        toastKey(QStringLiteral("user.inputPass"));
        co_return;
    }
    SessionService& sessions = services().sessions;
    AppRouter& router = services().router;
    // Worked out before any co_await: GCC mishandles temporaries of ?: inside one.
    const QString password = codeMode ? demo::demoPassword() : m_password;
    const QString sentCode = codeMode ? code : QString();
    const bool rememberMe = m_rememberMe;
    setBusy(true);
    try {
        co_await saveRememberedAccount();
        co_await sessions.login(account, password, sentCode, rememberMe);
        // In normal mode the route guard leaves the sign-in page by itself.
        if (m_addAccount) {
            router.go(QStringLiteral("/"));
        }
    } catch (const ApiException& e) {
        // The REST layer has shown its toast (or a new sign-in for a session-ending failure).
        log::warn(u"[登录]", u"失败", e.message());
    } catch (...) {
        setBusy(false);
        throw;
    }
    setBusy(false);
}

QCoro::Task<> LoginController::saveRememberedAccount()
{
    CredentialStore& store = services().prefs;
    if (!m_rememberMe) {
        // Named first: GCC 12 mishandles a converted temporary inside co_await.
        std::optional<QJsonObject> none;
        co_await store.setJson(kLoginAccountKey, std::move(none));
        co_return;
    }
    // The password is kept only for a password sign-in; the entry lives in the credential
    // vault only (a protected key).
    QJsonObject entry {
        { QStringLiteral("account"), m_account },
        { QStringLiteral("password"), m_codeMode ? QString() : m_password },
        { QStringLiteral("code"), m_code },
        { QStringLiteral("rememberMe"), true },
    };
    std::optional<QJsonObject> stored = std::move(entry);
    co_await store.setJson(kLoginAccountKey, std::move(stored));
}

} // namespace vt
