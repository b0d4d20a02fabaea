/*
 * Fills in the hooks of CodeStepsController for a password change that runs through steps 0 to 2.
 * The setters write into one PasswordForm, and filled and stepErrorKey judge the field that
 * belongs to the current step. request then sends a copy of that form and hands the new password
 * to the SessionService once the server has accepted it.
 */
#pragma once

#include "data/repo/account_forms.h"
#include "features/mine/code_steps_controller.h"

namespace vt {

class SessionService;

// The password change page: the identity (a code sent to the user's own account when
// verified, else the current password), the new password, then the repeat. The user stays
// signed in afterwards.
class PasswordChangeController : public CodeStepsController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the password change route")
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString originalPassword READ originalPassword WRITE setOriginalPassword NOTIFY
            fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString repass READ repass WRITE setRepass NOTIFY fieldsChanged)
public:
    // Both bounds are inclusive: 6 and 16 pass, 5 and 17 give user.passLimit. The length is
    // QString::size, which counts UTF-16 units, so an emoji outside the basic plane counts as two.
    static constexpr int kMinLength = 6;
    static constexpr int kMaxLength = 16;

    PasswordChangeController(
        const Services& services, SessionService& sessions, QObject* parent = nullptr);

    // Steps count from 0, so 2 is the repeat; filled and stepErrorKey handle it in their default
    // branch.
    [[nodiscard]] int lastStep() const override { return 2; }
    [[nodiscard]] const PasswordForm& form() const { return m_form; }
    [[nodiscard]] QString code() const { return m_form.code; }
    [[nodiscard]] QString originalPassword() const { return m_form.originalPassword; }
    [[nodiscard]] QString password() const { return m_form.password; }
    [[nodiscard]] QString repass() const { return m_form.repass; }
    void setCode(const QString& text);
    void setOriginalPassword(const QString& text);
    void setPassword(const QString& text);
    void setRepass(const QString& text);

protected:
    [[nodiscard]] bool filled() const override;
    [[nodiscard]] QString stepErrorKey() const override;
    // The key is written even when an account is found, so the returned string, not the key, tells
    // whether a target exists.
    [[nodiscard]] QString codeTarget(QString& missingKey) const override;
    [[nodiscard]] bool codeForPasswordChange() const override { return true; }
    QCoro::Task<QString> request() override;
    // The server's own message wins; common.saveOk is the fallback for an empty reply.
    [[nodiscard]] QString successText(const QString& replyMessage) const override;
    [[nodiscard]] QString tag() const override { return QStringLiteral("[修改密码]"); }

private:
    // The member pointer picks the field, so the four setters share one compare-and-emit. Equal
    // text emits nothing, which stops a two-way QML binding from echoing.
    void set(QString PasswordForm::*field, const QString& text);

    SessionService& m_sessions;
    PasswordForm m_form;
};

} // namespace vt
