/*
 * Supplies the parts of the account change that depend on the step: which field is being edited,
 * what makes it valid, where its code is sent and what goes out at the end. The setters write into
 * one form, the checks read it back through field(), which picks the entry by step(), and
 * request() sends a copy, so the form stays as typed if the change fails.
 */
#include "features/mine/account_change_controller.h"

#include "data/repo/profile_repository.h"

namespace vt {

void AccountChangeController::set(QString AccountForm::*field, const QString& text)
{
    if (m_form.*field != text) {
        m_form.*field = text;
        Q_EMIT fieldsChanged();
    }
}

void AccountChangeController::setAccount(const QString& text)
{
    set(&AccountForm::account, text);
}

void AccountChangeController::setNewCode(const QString& text)
{
    set(&AccountForm::newCode, text);
}

void AccountChangeController::setCode(const QString& text)
{
    set(&AccountForm::code, text);
}

const QString& AccountChangeController::field() const
{
    switch (step()) {
    case 0:
        return m_form.account;
    case 1:
        return m_form.newCode;
    default:
        return m_form.code;
    }
}

bool AccountChangeController::filled() const
{
    return !field().trimmed().isEmpty();
}

QString AccountChangeController::stepErrorKey() const
{
    const QString text = field().trimmed();
    switch (step()) {
    case 0:
        if (text.isEmpty()) {
            return QStringLiteral("user.inputNewAccount");
        }
        return isEmailAddress(text) ? QString() : QStringLiteral("common.correctEmail");
    case 1:
        return text.isEmpty() ? QStringLiteral("user.inputNaCode") : QString();
    default:
        return text.isEmpty() ? QStringLiteral("user.inputCaptcha") : QString();
    }
}

QString AccountChangeController::codeTarget(QString& missingKey) const
{
    // Steps 0 and 1 both concern the new account, so the code goes to the address typed at step 0;
    // step 2 proves the current account and uses the session's.
    if (step() <= 1) {
        missingKey = QStringLiteral("user.inputNewAccount");
        return m_form.account.trimmed();
    }
    missingKey = QStringLiteral("user.inputAccount");
    return accountOfUser().trimmed();
}

QCoro::Task<QString> AccountChangeController::request()
{
    AccountForm form = m_form;
    // An unverified user has no step 2, so a code typed before the verified state changed is
    // dropped here.
    if (!verified()) {
        form.code.clear();
    }
    co_return co_await m_profile.changeAccount(std::move(form));
}

QString AccountChangeController::successText(const QString&) const
{
    return t(QStringLiteral("user.editOkRelogin"));
}

} // namespace vt
