/*
 * Sends the scanned token once the user confirms, shows the reply as a toast, waits, then leaves
 * the page. Two flags guard the request: one while it runs, the other for good after success. A
 * failure clears the first and leaves the second unset, so the user can confirm again.
 */
#include "features/login/qr_login_controller.h"

#include "core/net/api_exception.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "data/api/account_api.h"

#include <QTimer>

namespace vt {

QrLoginController::QrLoginController(LoginServices services, QString token, QObject* parent)
    : LoginPageController(std::move(services), parent)
    , m_token(std::move(token))
{
    if (m_token.isEmpty()) {
        // Nothing to confirm: the page goes right after it is first shown.
        QTimer::singleShot(0, this, &QrLoginController::close);
    }
}

QrLoginController::~QrLoginController() = default;

void QrLoginController::close()
{
    popOr(QStringLiteral("/"));
}

void QrLoginController::cancel()
{
    close();
}

void QrLoginController::confirm()
{
    runDetached(confirmTask(), QStringLiteral("[扫码登录]"));
}

OwnedTask<> QrLoginController::confirmTask()
{
    if (m_token.isEmpty() || m_submitting || m_done) {
        co_return;
    }
    AccountApi& api = services().account;
    Clock& clock = services().clock;
    m_submitting = true;
    Q_EMIT stateChanged();
    QString message;
    try {
        message = co_await api.tokenLoginMessage(m_token);
    } catch (const ApiException& e) {
        log::warn(u"[扫码登录]", u"确认失败", e.message());
        m_submitting = false;
        Q_EMIT stateChanged();
        toast(e.message());
        co_return;
    }
    // Both flags change before the signal, so listeners do not see an idle, unfinished page in
    // between.
    m_submitting = false;
    m_done = true;
    Q_EMIT stateChanged();
    if (message.isEmpty()) {
        toastKey(QStringLiteral("user.qrLoginOk"));
    } else {
        toast(message);
    }
    // The page stays 1.5 seconds after success; m_done turns away further confirms meanwhile.
    co_await clock.sleep(kCloseDelayMs);
    close();
}

} // namespace vt
