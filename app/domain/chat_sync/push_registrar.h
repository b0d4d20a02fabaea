#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace vt {

class AuthApi;
class CredentialStore;
class SessionStore;

// The platform's push registration. This desktop has no push channel.
class PushTokenSource {
public:
    PushTokenSource() = default;
    virtual ~PushTokenSource();
    PushTokenSource(const PushTokenSource&) = delete;
    PushTokenSource& operator=(const PushTokenSource&) = delete;

    // The current push token, or none.
    virtual QCoro::Task<std::optional<QString>> current() = 0;
};

class NoopPushTokenSource final : public PushTokenSource {
public:
    QCoro::Task<std::optional<QString>> current() override { co_return std::nullopt; }
};

// Reports this device's push token (and a stored VoIP token the backend has not accepted
// yet) to the backend with the websocket connection and the signed-in user. Runs of
// `ensure` never overlap: a call while one runs shares that run.
class PushRegistrar : public QObject {
    Q_OBJECT
public:
    PushRegistrar(PushTokenSource& source, AuthApi& auth, SessionStore& session,
        CredentialStore& store, QObject* parent = nullptr);
    ~PushRegistrar() override;

    // Nothing to subscribe to here: only says so.
    void start();
    QCoro::Task<> ensure();
    // Reports "cidVoip" unless the backend already has it; failures are only logged.
    QCoro::Task<> retryVoip();
    void stop() { }

    // True when the backend accepted the token; false without a user or connection id, or
    // on a REST failure (logged).
    QCoro::Task<bool> report(QString token);
    // The token as logs show it: at most 8 characters (after a "prefix:" kept whole).
    [[nodiscard]] static QString shorten(const QString& token);

    // Runs of ensure so far (for tests).
    [[nodiscard]] int runs() const { return m_runs; }

private:
    struct Flight {
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct FlightAwaiter {
        std::shared_ptr<Flight> flight;
        [[nodiscard]] bool await_ready() const noexcept { return flight->done; }
        void await_suspend(std::coroutine_handle<> h) { flight->waiters.push_back(h); }
        void await_resume() const noexcept { }
    };
    QCoro::Task<> run(std::shared_ptr<Flight> flight);

    PushTokenSource& m_source;
    AuthApi& m_auth;
    SessionStore& m_session;
    CredentialStore& m_store;
    std::shared_ptr<Flight> m_flight;
    int m_runs = 0;
};

} // namespace vt
