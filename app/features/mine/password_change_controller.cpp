#include "features/mine/password_change_controller.h"

#include "data/repo/profile_repository.h"
#include "domain/session/session_service.h"

namespace vt {

PasswordChangeController::PasswordChangeController(
    const Services& services, SessionService& sessions, QObject* parent)
    : CodeStepsController(services, parent)
    , m_sessions(sessions)
{
}

void PasswordChangeController::set(QString PasswordForm::*field, const QString& text)
{
    if (m_form.*field != text) {
        m_form.*field = text;
        Q_EMIT fieldsChanged();
    }
}

void PasswordChangeController::setCode(const QString& text)
{
    set(&PasswordForm::code, text);
}

void PasswordChangeController::setOriginalPassword(const QString& text)
{
    set(&PasswordForm::originalPassword, text);
}

void PasswordChangeController::setPassword(const QString& text)
{
    set(&PasswordForm::password, text);
}

void PasswordChangeController::setRepass(const QString& text)
{
    set(&PasswordForm::repass, text);
}

bool PasswordChangeController::filled() const
{
    switch (step()) {
    case 0:
        // Spaces count in a password, not in a code.
        return verified() ? !m_form.code.trimmed().isEmpty() : !m_form.originalPassword.isEmpty();
    case 1:
        return !m_form.password.isEmpty();
    default:
        return !m_form.repass.isEmpty();
    }
}

QString PasswordChangeController::stepErrorKey() const
{
    switch (step()) {
    case 0:
        if (verified() && m_form.code.trimmed().isEmpty()) {
            return QStringLiteral("user.inputCaptcha");
        }
        if (!verified() && m_form.originalPassword.isEmpty()) {
            return QStringLiteral("user.inputOriginalPass");
        }
        return {};
    case 1:
        // Measured as typed: spaces count and nothing is trimmed.
        if (m_form.password.size() < kMinLength || m_form.password.size() > kMaxLength) {
            return QStringLiteral("user.passLimit");
        }
        return {};
    default:
        return m_form.repass != m_form.password ? QStringLiteral("user.samePass") : QString();
    }
}

QString PasswordChangeController::codeTarget(QString& missingKey) const
{
    missingKey = QStringLiteral("user.inputNewAccount");
    return accountOfUser().trimmed();
}

QCoro::Task<QString> PasswordChangeController::request()
{
    // A verified user proves the identity with the code, anyone else with the old password.
    PasswordForm form = m_form;
    if (verified()) {
        form.originalPassword.clear();
    } else {
        form.code.clear();
    }
    const QString password = form.password;
    // Whose password it is: another account may be active by the time the server answers.
    const UserInfo user = sessionUser().value_or(UserInfo {});
    // Services outlive the page, which may close while the change is under way.
    SessionService& sessions = m_sessions;
    const QString message = co_await m_profile.changePassword(std::move(form));
    // The old password no longer works: the remembered sign-in takes the new one.
    co_await sessions.passwordChanged(user, password);
    co_return message;
}

QString PasswordChangeController::successText(const QString& replyMessage) const
{
    return replyMessage.isEmpty() ? t(QStringLiteral("common.saveOk")) : replyMessage;
}

} // namespace vt
