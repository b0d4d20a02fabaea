#pragma once

#include "features/login/login_page_controller.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

struct GlobalConfig;

// The sign-in page's form: account with a password or a verification code, remember-me,
// the demo prefill and the add-account mode. The page binds its fields to these properties
// and calls login(), sendCode(), toggleForget(), goBack() and openRegister().
class LoginController : public LoginPageController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the sign-in feature's factory")
    // Inputs from the route.
    Q_PROPERTY(bool addAccount READ addAccount CONSTANT)
    Q_PROPERTY(QString prefilledAccount READ prefilledAccount CONSTANT)
    // The form.
    Q_PROPERTY(QString account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool rememberMe READ rememberMe WRITE setRememberMe NOTIFY rememberMeChanged)
    Q_PROPERTY(bool codeMode READ codeMode NOTIFY codeModeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // From the server configuration and the desktop flags.
    Q_PROPERTY(QString siteName READ siteName NOTIFY configChanged)
    Q_PROPERTY(QString footer READ footer NOTIFY configChanged)
    Q_PROPERTY(QString introKey READ introKey NOTIFY inputsChanged)
    Q_PROPERTY(bool registrationOffered READ registrationOffered NOTIFY configChanged)
    Q_PROPERTY(bool demoHintShown READ demoHintShown NOTIFY configChanged)
public:
    static constexpr int kMaxAccountLength = 32;
    static constexpr int kMaxPasswordLength = 32;
    static constexpr int kMaxCodeLength = 6;

    // `addAccount`: the add-account mode; `prefilledAccount`: the account the route names.
    LoginController(LoginServices services, bool addAccount, QString prefilledAccount,
        QObject* parent = nullptr);
    ~LoginController() override;

    [[nodiscard]] bool addAccount() const { return m_addAccount; }
    [[nodiscard]] QString prefilledAccount() const { return m_prefilledAccount; }

    [[nodiscard]] QString account() const { return m_account; }
    void setAccount(const QString& text);
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString& text);
    [[nodiscard]] QString code() const { return m_code; }
    void setCode(const QString& text);
    [[nodiscard]] bool rememberMe() const { return m_rememberMe; }
    void setRememberMe(bool on);
    [[nodiscard]] bool codeMode() const { return m_codeMode; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool demoPrefilled() const { return m_demoPrefilled; }

    [[nodiscard]] QString siteName() const;
    [[nodiscard]] QString footer() const;
    [[nodiscard]] QString introKey() const;
    [[nodiscard]] bool registrationOffered() const;
    [[nodiscard]] bool demoHintShown() const;

    // Password and code sign-in change places.
    Q_INVOKABLE void toggleForget();
    Q_INVOKABLE void sendCode();
    Q_INVOKABLE void login();
    // Add-account mode: back to the page below, or home.
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void openRegister();

    // The work behind sendCode() and login(), for callers that wait (tests). Failures other
    // than the backend's pass on.
    OwnedTask<> sendCodeTask();
    OwnedTask<> loginTask();

Q_SIGNALS:
    void inputsChanged();
    void accountChanged();
    void passwordChanged();
    void codeChanged();
    void rememberMeChanged();
    void codeModeChanged();
    void busyChanged();
    void configChanged();

private:
    void start();
    void restoreRememberedAccount();
    void prefillFromRoute();
    void maybePrefillDemoAccount(const GlobalConfig& config);
    QCoro::Task<> saveRememberedAccount();
    void setBusy(bool on);
    [[nodiscard]] const GlobalConfig* config() const;

    bool m_addAccount = false;
    QString m_prefilledAccount;
    QString m_account;
    QString m_password;
    QString m_code;
    bool m_rememberMe = false;
    bool m_codeMode = false;
    bool m_busy = false;
    bool m_demoPrefilled = false;
};

} // namespace vt
