#pragma once

#include "core/util/owned_task.h"
#include "data/model/user_info.h"
#include "features/mine/code_countdown.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class ApiClient;
class ApiException;
class AppI18n;
class AppRouter;
class Clock;
class NoticeBus;
class ProfileRepository;
class SessionStore;

// What the password and account change pages share: the steps moved by next and back, one
// code countdown for every step, and the flags that keep a second code request or change
// request from starting. Verified means the user's isAuth is not 0.
class CodeStepsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The base of the account step pages' controllers")
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(int lastStep READ lastStep NOTIFY verifiedChanged)
    Q_PROPERTY(bool verified READ verified NOTIFY verifiedChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY busyChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY busyChanged)
    Q_PROPERTY(vt::CodeCountdown* countdown READ countdown CONSTANT)
    // The send control takes taps: no code request under way and no countdown running.
    Q_PROPERTY(bool canSendCode READ canSendCode NOTIFY busyChanged)
    // The current step's field is filled and no change request is under way.
    Q_PROPERTY(bool canGoOn READ canGoOn NOTIFY fieldsChanged)
public:
    struct Services {
        SessionStore& session;
        ProfileRepository& profile;
        NoticeBus& notices;
        AppI18n& i18n;
        AppRouter& router;
        ApiClient& api;
        Clock& clock;
    };

    explicit CodeStepsController(const Services& services, QObject* parent = nullptr);

    [[nodiscard]] int step() const { return m_step; }
    [[nodiscard]] virtual int lastStep() const = 0;
    [[nodiscard]] bool verified() const;
    [[nodiscard]] bool sending() const { return m_sending; }
    [[nodiscard]] bool submitting() const { return m_submitting; }
    [[nodiscard]] CodeCountdown* countdown() { return &m_countdown; }
    [[nodiscard]] bool canSendCode() const { return !m_sending && !m_countdown.running(); }
    [[nodiscard]] bool canGoOn() const { return !m_submitting && filled(); }

    // The step's check, then the next step, or the change request at the last step.
    Q_INVOKABLE void next();
    // One step back; at the first step the page closes.
    Q_INVOKABLE void back();
    Q_INVOKABLE void sendCode();
    OwnedTask<> sendCodeNow();
    OwnedTask<> submitNow();

Q_SIGNALS:
    void stepChanged();
    void verifiedChanged();
    void busyChanged();
    void fieldsChanged();
    // The change went through; the page closes.
    void finished();

protected:
    [[nodiscard]] virtual bool filled() const = 0;
    // The translation key of the current step's failing check, empty when it passes.
    [[nodiscard]] virtual QString stepErrorKey() const = 0;
    // Where the current step's code goes; empty with the key to toast in `missingKey`.
    [[nodiscard]] virtual QString codeTarget(QString& missingKey) const = 0;
    [[nodiscard]] virtual bool codeForPasswordChange() const = 0;
    // The change request's reply message ("" when none).
    virtual QCoro::Task<QString> request() = 0;
    // What to toast after a successful change.
    [[nodiscard]] virtual QString successText(const QString& replyMessage) const = 0;
    [[nodiscard]] virtual QString tag() const = 0;

    [[nodiscard]] QString accountOfUser() const;
    // The signed-in user now (none when signed out).
    [[nodiscard]] std::optional<UserInfo> sessionUser() const;
    [[nodiscard]] QString t(const QString& key) const;
    ProfileRepository& m_profile;

private:
    void setSending(bool on);
    void setSubmitting(bool on);
    void closePage();

    SessionStore& m_session;
    NoticeBus& m_notices;
    AppI18n& m_i18n;
    AppRouter& m_router;
    ApiClient& m_api;
    CodeCountdown m_countdown;
    int m_step = 0;
    bool m_sending = false;
    bool m_submitting = false;
    bool m_verified = false;
};

} // namespace vt
