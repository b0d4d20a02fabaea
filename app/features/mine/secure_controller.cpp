/*
 * Backs the security page and the account cancellation page. The account name and the verified
 * state are read from the session store at each call, and the store's change signal is passed on
 * so that QML reads them again. A cancellation needs a typed password, then a confirmed question,
 * then a copy of the current user; deleteAccount sends the request and signs that user out. A
 * refusal leaves the page open for another try, while success leads home.
 */
#include "features/mine/secure_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/profile_repository.h"
#include "data/store/session_store.h"
#include "domain/session/session_service.h"
#include "features/mine/account_failure.h"

namespace vt {

namespace {

const QString kCancelTag = QStringLiteral("[注销账号]");

// Goes on when the page has gone: an account deleted on the server is signed out and
// forgotten whatever the page does. A refusal is logged and thrown on.
QCoro::Task<> deleteAccount(ProfileRepository& profile, SessionService& sessions,
    NoticeBus& notices, QString done, QString password, UserInfo cancelled)
{
    QString message;
    try {
        message = co_await profile.cancelAccount(password);
    } catch (const ApiException& e) {
        // Thrown on so that cancelAccountOver can show the failure and end the submitting state.
        // The toast and the sign-out below are skipped, so a refused request signs nobody out.
        log::line(kCancelTag + QStringLiteral(" 失败：") + e.message());
        throw;
    }
    // The server's own text wins; `done` is the fallback, translated by the caller before the
    // request.
    notices.toast(message.isEmpty() ? done : message);
    co_await sessions.logoutCancelledAccount(cancelled);
}

} // namespace

SecureController::SecureController(const Services& services, QObject* parent)
    : QObject(parent)
    , m_session(services.session)
    , m_sessions(services.sessions)
    , m_profile(services.profile)
    , m_router(services.router)
    , m_dialogs(services.dialogs)
    , m_notices(services.notices)
    , m_i18n(services.i18n)
    , m_api(services.api)
{
    connect(&m_session, &SessionStore::stateChanged, this, &SecureController::userChanged);
}

QString SecureController::account() const
{
    const auto& user = m_session.state().user;
    return user ? user->account : QString();
}

bool SecureController::verified() const
{
    const auto& user = m_session.state().user;
    return user && user->isAuth != 0;
}

void SecureController::setPassword(const QString& text)
{
    if (text != m_password) {
        m_password = text;
        Q_EMIT passwordChanged();
    }
}

void SecureController::setSubmitting(bool on)
{
    if (m_submitting != on) {
        m_submitting = on;
        Q_EMIT submittingChanged();
        // canSubmit also depends on m_submitting but notifies through passwordChanged, so without
        // this a binding to it would keep its old value.
        Q_EMIT passwordChanged();
    }
}

void SecureController::back()
{
    // pop gives false when it left no page; home is then the way out.
    if (!m_router.pop()) {
        m_router.go(QStringLiteral("/"));
    }
}

void SecureController::openAccountChange()
{
    if (!verified()) {
        m_notices.toast(m_i18n.t(QStringLiteral("user.beforeAuth")));
        return;
    }
    m_router.push(QStringLiteral("/mine/secure/account"));
}

void SecureController::openPasswordChange()
{
    m_router.push(QStringLiteral("/mine/secure/password"));
}

void SecureController::openVerify()
{
    m_router.push(QStringLiteral("/mine/secure/account"));
}

void SecureController::openCancel()
{
    m_router.push(QStringLiteral("/mine/secure/cancel"));
}

void SecureController::cancelAccount(QQuickItem* context)
{
    spawn(cancelAccountOver(context), kCancelTag, QStringLiteral("失败"));
}

// `context` is a QPointer because the coroutine is suspended while the question is open: it turns
// null if the page is destroyed meanwhile.
OwnedTask<> SecureController::cancelAccountOver(QPointer<QQuickItem> context)
{
    if (m_submitting) {
        co_return;
    }
    if (m_password.isEmpty()) {
        m_notices.toast(m_i18n.t(QStringLiteral("user.cancelPasswordHint")));
        co_return;
    }
    ConfirmOptions options;
    // Its own label: the dialog's other button already reads "cancel".
    options.confirmLabel = m_i18n.t(QStringLiteral("user.cancelSubmit"));
    options.danger = true;
    const bool yes = co_await m_dialogs.showZavixConfirm(
        context, m_i18n.t(QStringLiteral("user.cancelConfirm")), options);
    if (!yes) {
        co_return;
    }
    // The account the request deletes: by the answer another one may be active.
    const std::optional<UserInfo> user = m_session.state().user;
    // With no user in the session there is no account to delete.
    if (!user) {
        co_return;
    }
    const QString done = m_i18n.t(QStringLiteral("user.cancelled"));
    const UserInfo cancelled = *user;
    // From here until the answer canSubmit is false, and another call returns at the first check.
    setSubmitting(true);
    try {
        co_await deleteAccount(m_profile, m_sessions, m_notices, done, m_password, cancelled);
    } catch (const ApiException& e) {
        showAccountFailure(m_api, m_notices, e);
        setSubmitting(false);
        co_return;
    }
    setSubmitting(false);
    m_router.go(QStringLiteral("/"));
}

} // namespace vt
