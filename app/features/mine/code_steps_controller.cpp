/*
 * Drives a page through its steps and its two requests, with the subclass supplying the checks,
 * the code's target and the change itself. next() checks the current step, then moves on or spawns
 * submitNow(); sendCode() spawns sendCodeNow(), which starts the shared countdown on success.
 * Failures of either request are logged and shown through showAccountFailure(), and the page stays
 * open for another try.
 */
#include "features/mine/code_steps_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/profile_repository.h"
#include "data/store/session_store.h"
#include "features/mine/account_failure.h"

#include <QPointer>

namespace vt {

// verified() reads m_session, which is declared before m_verified and so is already bound when the
// last initializer runs.
CodeStepsController::CodeStepsController(const Services& services, QObject* parent)
    : QObject(parent)
    , m_profile(services.profile)
    , m_session(services.session)
    , m_notices(services.notices)
    , m_i18n(services.i18n)
    , m_router(services.router)
    , m_api(services.api)
    , m_countdown(services.clock, this)
    , m_verified(verified())
{
    // The signals form a chain: a countdown tick raises busyChanged for canSendCode, and
    // busyChanged and stepChanged both raise fieldsChanged for canGoOn.
    connect(&m_countdown, &CodeCountdown::secondsChanged, this, &CodeStepsController::busyChanged);
    connect(this, &CodeStepsController::busyChanged, this, &CodeStepsController::fieldsChanged);
    connect(this, &CodeStepsController::stepChanged, this, &CodeStepsController::fieldsChanged);
    connect(&m_session, &SessionStore::stateChanged, this, [this] {
        // The session signals for any state change, so the last known value is kept to report only
        // a real turn of verified(), on which lastStep() may depend.
        if (verified() != m_verified) {
            m_verified = verified();
            Q_EMIT verifiedChanged();
            Q_EMIT fieldsChanged();
        }
    });
}

bool CodeStepsController::verified() const
{
    const auto& user = m_session.state().user;
    return user && user->isAuth != 0;
}

QString CodeStepsController::accountOfUser() const
{
    const auto& user = m_session.state().user;
    return user ? user->account : QString();
}

std::optional<UserInfo> CodeStepsController::sessionUser() const
{
    return m_session.state().user;
}

QString CodeStepsController::t(const QString& key) const
{
    return m_i18n.t(key);
}

void CodeStepsController::setSending(bool on)
{
    if (m_sending != on) {
        m_sending = on;
        Q_EMIT busyChanged();
    }
}

void CodeStepsController::setSubmitting(bool on)
{
    if (m_submitting != on) {
        m_submitting = on;
        Q_EMIT busyChanged();
    }
}

void CodeStepsController::closePage()
{
    if (!m_router.pop()) {
        m_router.go(QStringLiteral("/"));
    }
}

void CodeStepsController::next()
{
    const QString key = stepErrorKey();
    if (!key.isEmpty()) {
        m_notices.toast(t(key));
        return;
    }
    // The comparison is not an equality because lastStep() can shrink: a user at step 2 who stops
    // being verified has a last step of 1 on the account page, and still submits.
    if (m_step >= lastStep()) {
        spawn(submitNow(), tag(), QStringLiteral("提交失败"));
        return;
    }
    ++m_step;
    Q_EMIT stepChanged();
}

void CodeStepsController::back()
{
    if (m_step == 0) {
        closePage();
        return;
    }
    --m_step;
    Q_EMIT stepChanged();
}

void CodeStepsController::sendCode()
{
    spawn(sendCodeNow(), tag(), QStringLiteral("发送验证码失败"));
}

OwnedTask<> CodeStepsController::sendCodeNow()
{
    if (!canSendCode()) {
        co_return;
    }
    QString missingKey;
    const QString target = codeTarget(missingKey);
    if (target.isEmpty()) {
        m_notices.toast(t(missingKey));
        co_return;
    }
    const QString logTag = tag();
    setSending(true);
    try {
        const QString message = co_await m_profile.sendCode(target, codeForPasswordChange());
        if (!message.isEmpty()) {
            m_notices.toast(message);
        }
        // Started only after success, so a failed request can be repeated at once, and before
        // sending is cleared, so canSendCode does not turn true in between.
        m_countdown.start();
    } catch (const ApiException& e) {
        log::line(logTag + QStringLiteral(" 发送验证码失败：") + e.message());
        showAccountFailure(m_api, m_notices, e);
    }
    setSending(false);
}

OwnedTask<> CodeStepsController::submitNow()
{
    // next() spawns this without looking at the flag, so a second press during a request ends
    // here.
    if (m_submitting) {
        co_return;
    }
    const QString logTag = tag();
    setSubmitting(true);
    try {
        const QString message = co_await request();
        m_notices.toast(successText(message));
        // Cleared before finished() and the close; the co_return then skips the call at the end,
        // so no member is touched after closePage().
        setSubmitting(false);
        Q_EMIT finished();
        closePage();
        co_return;
    } catch (const ApiException& e) {
        log::line(logTag + QStringLiteral(" 提交失败：") + e.message());
        showAccountFailure(m_api, m_notices, e);
    }
    setSubmitting(false);
}

} // namespace vt
