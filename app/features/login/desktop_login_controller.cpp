/*
 * Keeps a QR sign-in session in step with two flags, m_shown and m_showQr. Their setters both end
 * in followPanel(), which opens a session when both are true and closes it otherwise. The QML
 * properties read straight from that session, and its stateChanged is forwarded as qrChanged.
 * Choosing password sign-in first awaits a country lookup, and only an allowed country clears
 * m_showQr, which ends the session.
 */
#include "features/login/desktop_login_controller.h"

#include "core/util/log.h"
#include "data/geo/geo_ip_service.h"
#include "domain/session/qr_login_session.h"
#include "features/login/password_login_policy.h"

#include <QTimer>

namespace vt {

namespace {

// The session may be in the middle of handing its sign-in over when the panel goes: its
// connection closes at once, the object itself once control is back in the event loop.
void releaseSession(QrLoginSession* session)
{
    session->dispose();
    session->deleteLater();
}

} // namespace

DesktopLoginController::DesktopLoginController(LoginServices services, QObject* parent)
    : LoginPageController(std::move(services), parent)
    , m_qr(nullptr, &releaseSession)
{
}

DesktopLoginController::~DesktopLoginController() = default;

QString DesktopLoginController::qrPhase() const
{
    // No session exists while the panel is hidden, and QML may still read the phase then, so null
    // reads as "connecting".
    if (!m_qr) {
        return QStringLiteral("connecting");
    }
    switch (m_qr->phase()) {
    case QrLoginPhase::connecting:
        return QStringLiteral("connecting");
    case QrLoginPhase::waiting:
        return QStringLiteral("waiting");
    case QrLoginPhase::confirmed:
        return QStringLiteral("confirmed");
    case QrLoginPhase::failed:
        return QStringLiteral("failed");
    }
    return QStringLiteral("connecting");
}

QString DesktopLoginController::qrUrl() const
{
    return m_qr ? m_qr->qrUrl() : QString();
}

QString DesktopLoginController::qrMessage() const
{
    return m_qr ? m_qr->message() : QString();
}

void DesktopLoginController::setShown(bool on)
{
    if (m_shown == on) {
        return;
    }
    m_shown = on;
    // Runs before the signal, so handlers of shownChanged already find the session opened or
    // closed.
    followPanel();
    Q_EMIT shownChanged();
}

void DesktopLoginController::setShowQr(bool on)
{
    if (m_showQr == on) {
        return;
    }
    m_showQr = on;
    followPanel();
    Q_EMIT showQrChanged();
}

void DesktopLoginController::followPanel()
{
    if (m_shown && m_showQr) {
        openQrSession();
    } else {
        closeQrSession();
    }
}

void DesktopLoginController::setChecking(bool on)
{
    if (m_checking != on) {
        m_checking = on;
        Q_EMIT checkingChanged();
    }
}

void DesktopLoginController::openQrSession()
{
    // Makes a repeated call harmless: the running session and its code are kept.
    if (m_qr) {
        return;
    }
    m_qr.reset(services().newQrSession());
    connect(m_qr.get(), &QrLoginSession::stateChanged, this, &DesktopLoginController::qrChanged);
    Q_EMIT qrChanged();
    // Started once the panel is on screen, after the current frame's work.
    QTimer::singleShot(0, m_qr.get(), [session = m_qr.get()] { session->start(); });
}

void DesktopLoginController::closeQrSession()
{
    if (m_qr) {
        // Cut first, because the session object lives on until the event loop deletes it and could
        // otherwise still report its state here.
        disconnect(m_qr.get(), nullptr, this, nullptr);
        m_qr.reset();
        Q_EMIT qrChanged();
    }
}

void DesktopLoginController::showQrPanel()
{
    setShowQr(true);
}

void DesktopLoginController::refreshQr()
{
    if (m_qr) {
        // Reuses the same session object, so the connection to qrChanged stays in place.
        m_qr->restart();
    }
}

void DesktopLoginController::openPasswordLogin()
{
    runDetached(openPasswordLoginTask(), QStringLiteral("[登录]"));
}

OwnedTask<> DesktopLoginController::openPasswordLoginTask()
{
    // A second pick during the lookup is dropped, so one answer decides.
    if (m_checking) {
        co_return;
    }
    GeoIpService& geo = services().geo;
    setChecking(true);
    std::optional<QString> country;
    try {
        country = co_await geo.countryCode();
    } catch (const std::exception& e) {
        log::warn(u"[登录]", u"查出口 IP 归属地失败", QString::fromUtf8(e.what()));
    }
    setChecking(false);
    // After a failed lookup the country is still nullopt, and the policy decides on that.
    if (passwordLoginAllowedIn(country)) {
        setShowQr(false);
        co_return;
    }
    log::line(QStringLiteral("[登录] 当前位置（%1）不支持密码登陆")
                  .arg(country.value_or(QStringLiteral("未知"))));
    Q_EMIT passwordLoginRefused();
}

} // namespace vt
