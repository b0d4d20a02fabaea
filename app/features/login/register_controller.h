/*
 * Presents the form to QML: the field setters emit only on a real change, and the read-only texts
 * derived from the server settings share one notify signal. Invokables start coroutine tasks that
 * check the form and talk to the server. Setters do not reject input; the checks run when a task
 * starts.
 */
#pragma once

#include "features/login/login_page_controller.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

// The registration page's form: account, nickname, optional verification code, password and
// its repetition. The code row and the account hint follow the server's "regauth".
class RegisterController : public LoginPageController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the sign-in feature's factory")
    Q_PROPERTY(bool addAccount READ addAccount CONSTANT)
    Q_PROPERTY(QString account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(QString nickname READ nickname WRITE setNickname NOTIFY nicknameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString repass READ repass WRITE setRepass NOTIFY repassChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString siteName READ siteName NOTIFY configChanged)
    Q_PROPERTY(QString footer READ footer NOTIFY configChanged)
    Q_PROPERTY(QString accountHintKey READ accountHintKey NOTIFY configChanged)
    Q_PROPERTY(bool codeRowShown READ codeRowShown NOTIFY configChanged)
public:
    // Inclusive bounds in UTF-16 units, checked on submit and not while typing.
    static constexpr int kMinPasswordLength = 6;
    static constexpr int kMaxPasswordLength = 16;
    static constexpr qint64 kDoneDelayMs = 2000;

    RegisterController(LoginServices services, bool addAccount, QObject* parent = nullptr);
    ~RegisterController() override;

    [[nodiscard]] bool addAccount() const { return m_addAccount; }
    [[nodiscard]] QString account() const { return m_account; }
    // Ideographs (U+4E00..U+9FA5) are removed from the account as it is typed or pasted.
    void setAccount(const QString& text);
    [[nodiscard]] QString nickname() const { return m_nickname; }
    void setNickname(const QString& text);
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString& text);
    [[nodiscard]] QString repass() const { return m_repass; }
    void setRepass(const QString& text);
    [[nodiscard]] QString code() const { return m_code; }
    void setCode(const QString& text);
    [[nodiscard]] bool busy() const { return m_busy; }

    [[nodiscard]] QString siteName() const;
    [[nodiscard]] QString footer() const;
    [[nodiscard]] QString accountHintKey() const;
    [[nodiscard]] bool codeRowShown() const;

    Q_INVOKABLE void sendCode();
    Q_INVOKABLE void submit();
    Q_INVOKABLE void goBack();

    // Awaitable forms of sendCode and submit. They return early without an exception when a check
    // fails, and handle ApiException themselves.
    OwnedTask<> sendCodeTask();
    OwnedTask<> registerTask();

Q_SIGNALS:
    void accountChanged();
    void nicknameChanged();
    void passwordChanged();
    void repassChanged();
    void codeChanged();
    void busyChanged();
    // Covers site name, footer, account hint and code row together, since all come from the same
    // settings.
    void configChanged();

private:
    void start();
    void setBusy(bool on);
    // Read from the session store on each call, so no stale copy is kept here; 0 hides the code
    // row.
    [[nodiscard]] qint64 regauth() const;

    // Fixed at construction; picks where goBack and a finished registration lead.
    bool m_addAccount = false;
    QString m_account;
    QString m_nickname;
    QString m_password;
    QString m_repass;
    QString m_code;
    // Changed only through setBusy, so that busyChanged follows each change.
    bool m_busy = false;
};

} // namespace vt
