#pragma once

#include "features/login/login_page_controller.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vt {

class QrLoginSession;

// The wide desktop sign-in view: the QR panel first, the account form only when the
// country rule allows password sign-in. A QR sign-in session lives exactly while the QR
// panel is shown; each showing gets a fresh session with a fresh code.
class DesktopLoginController : public vt::LoginPageController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the sign-in feature's factory")
    // Whether the view is on screen; the QR session runs only while it is and shows the panel.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool showQr READ showQr NOTIFY showQrChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    // The QR session's state: "connecting", "waiting", "confirmed" or "failed".
    Q_PROPERTY(QString qrPhase READ qrPhase NOTIFY qrChanged)
    Q_PROPERTY(QString qrUrl READ qrUrl NOTIFY qrChanged)
    Q_PROPERTY(QString qrMessage READ qrMessage NOTIFY qrChanged)
public:
    explicit DesktopLoginController(LoginServices services, QObject* parent = nullptr);
    ~DesktopLoginController() override;

    [[nodiscard]] bool shown() const { return m_shown; }
    void setShown(bool on);
    [[nodiscard]] bool showQr() const { return m_showQr; }
    [[nodiscard]] bool checking() const { return m_checking; }
    [[nodiscard]] QString qrPhase() const;
    [[nodiscard]] QString qrUrl() const;
    [[nodiscard]] QString qrMessage() const;
    [[nodiscard]] QrLoginSession* qrSession() const { return m_qr.get(); }

    // Password sign-in was picked from the ways menu: asks the country and opens the account
    // form where it is allowed; elsewhere `passwordLoginRefused` and the QR panel stays.
    Q_INVOKABLE void openPasswordLogin();
    // Back from the account form to the QR panel (a new session).
    Q_INVOKABLE void showQrPanel();
    // The refresh link of the failed state.
    Q_INVOKABLE void refreshQr();

    OwnedTask<> openPasswordLoginTask();

Q_SIGNALS:
    void shownChanged();
    void showQrChanged();
    void checkingChanged();
    void qrChanged();
    // The country does not allow password sign-in (or could not be found).
    void passwordLoginRefused();

private:
    void setShowQr(bool on);
    void setChecking(bool on);
    void followPanel();
    void openQrSession();
    void closeQrSession();

    bool m_shown = false;
    bool m_showQr = true;
    bool m_checking = false;
    std::unique_ptr<QrLoginSession, void (*)(QrLoginSession*)> m_qr;
};

} // namespace vt
