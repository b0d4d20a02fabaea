#pragma once

#include "core/util/owned_task.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class ApiClient;
class AppI18n;
class AppRouter;
class Dialogs;
class NoticeBus;
class ProfileRepository;
class SessionService;
class SessionStore;

// The security page (account, password, verification, cancellation rows) and the account
// cancellation page: the current password and a confirmation delete the account on the
// server, then the account is signed out and forgotten on this device.
class SecureController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the security routes")
    Q_PROPERTY(QString account READ account NOTIFY userChanged)
    Q_PROPERTY(bool verified READ verified NOTIFY userChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    // Spaces count: a password of spaces is sent as typed.
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY passwordChanged)
public:
    struct Services {
        SessionStore& session;
        SessionService& sessions;
        ProfileRepository& profile;
        AppRouter& router;
        Dialogs& dialogs;
        NoticeBus& notices;
        AppI18n& i18n;
        ApiClient& api;
    };

    explicit SecureController(const Services& services, QObject* parent = nullptr);

    [[nodiscard]] QString account() const;
    [[nodiscard]] bool verified() const;
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString& text);
    [[nodiscard]] bool submitting() const { return m_submitting; }
    [[nodiscard]] bool canSubmit() const { return !m_password.isEmpty() && !m_submitting; }

    Q_INVOKABLE void back();
    // The account row: the account change for a verified user, else a hint.
    Q_INVOKABLE void openAccountChange();
    Q_INVOKABLE void openPasswordChange();
    // The verify row (shown only to users who are not verified): the account change as is.
    Q_INVOKABLE void openVerify();
    Q_INVOKABLE void openCancel();
    // The cancellation, with its question over `context`.
    Q_INVOKABLE void cancelAccount(QQuickItem* context);
    OwnedTask<> cancelAccountOver(QPointer<QQuickItem> context);

Q_SIGNALS:
    void userChanged();
    void passwordChanged();
    void submittingChanged();

private:
    void setSubmitting(bool on);

    SessionStore& m_session;
    SessionService& m_sessions;
    ProfileRepository& m_profile;
    AppRouter& m_router;
    Dialogs& m_dialogs;
    NoticeBus& m_notices;
    AppI18n& m_i18n;
    ApiClient& m_api;
    QString m_password;
    bool m_submitting = false;
};

} // namespace vt
