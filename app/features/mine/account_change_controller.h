#pragma once

#include "data/repo/account_forms.h"
#include "features/mine/code_steps_controller.h"

namespace vt {

// The account change page: a new account (an e-mail address), the code sent to it, and for a
// verified user the code sent to the current account. The session's user is left as it is.
class AccountChangeController : public CodeStepsController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the account change route")
    Q_PROPERTY(QString account READ account WRITE setAccount NOTIFY fieldsChanged)
    Q_PROPERTY(QString newCode READ newCode WRITE setNewCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY fieldsChanged)
public:
    using CodeStepsController::CodeStepsController;

    [[nodiscard]] int lastStep() const override { return verified() ? 2 : 1; }
    [[nodiscard]] const AccountForm& form() const { return m_form; }
    [[nodiscard]] QString account() const { return m_form.account; }
    [[nodiscard]] QString newCode() const { return m_form.newCode; }
    [[nodiscard]] QString code() const { return m_form.code; }
    void setAccount(const QString& text);
    void setNewCode(const QString& text);
    void setCode(const QString& text);

protected:
    [[nodiscard]] bool filled() const override;
    [[nodiscard]] QString stepErrorKey() const override;
    [[nodiscard]] QString codeTarget(QString& missingKey) const override;
    [[nodiscard]] bool codeForPasswordChange() const override { return false; }
    QCoro::Task<QString> request() override;
    [[nodiscard]] QString successText(const QString& replyMessage) const override;
    [[nodiscard]] QString tag() const override { return QStringLiteral("[更换账号]"); }

private:
    void set(QString AccountForm::*field, const QString& text);
    [[nodiscard]] const QString& field() const;

    AccountForm m_form;
};

} // namespace vt
