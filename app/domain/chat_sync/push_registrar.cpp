/*
 * Reports the device's push token and a stored VoIP token to the backend. A call to ensure starts
 * a run or joins the one in flight; the run first retries the VoIP token, then reads the source's
 * current token, sends it through report and stores it once accepted. The shared Flight links a
 * run to its waiting callers and outlives the registrar if need be. Because the registrar can be
 * destroyed during any await, the coroutines check a QPointer before they use members again.
 */
#include "domain/chat_sync/push_registrar.h"

#include "core/net/api_exception.h"
#include "core/store/credential_store.h"
#include "core/util/log.h"
#include "data/api/auth_api.h"
#include "data/store/session_store.h"

#include <QPointer>

namespace vt {

namespace {

void say(const QString& message)
{
    log::line(QStringLiteral("[推送] ") + message);
}

} // namespace

PushTokenSource::~PushTokenSource() = default;

PushRegistrar::PushRegistrar(PushTokenSource& source, AuthApi& auth, SessionStore& session,
    CredentialStore& store, QObject* parent)
    : QObject(parent)
    , m_source(source)
    , m_auth(auth)
    , m_session(session)
    , m_store(store)
{
}

PushRegistrar::~PushRegistrar()
{
    // Callers still waiting for a run go on; the run itself stops at its next step.
    if (m_flight) {
        // Set before resuming, so that the run, which holds its own reference to the flight, finds
        // it done and doesn't resume the same waiters again.
        m_flight->done = true;
        for (const auto waiter : std::exchange(m_flight->waiters, {})) {
            waiter.resume();
        }
    }
}

void PushRegistrar::start()
{
    say(QStringLiteral("这台设备没有推送通道，跳过设备标识登记"));
}

// "abc:1234567890" becomes "abc:12345678…" and "1234567890" becomes "12345678…". A token without a
// colon is returned whole up to 8 characters; after a colon the ellipsis is added whatever the
// length.
QString PushRegistrar::shorten(const QString& token)
{
    const qsizetype colon = token.indexOf(u':');
    if (colon < 0) {
        return token.size() <= 8 ? token : token.left(8) + u'…';
    }
    return token.left(colon) + u':' + token.mid(colon + 1, 8) + u'…';
}

// The token is taken by value because the coroutine needs it after the await, when a caller's
// string may be gone.
QCoro::Task<bool> PushRegistrar::report(QString token)
{
    const QString userId = m_session.userId();
    const QString clientId = m_store.clientId().value_or(QString());
    if (!m_session.state().user || userId.isEmpty() || clientId.isEmpty()) {
        say(QStringLiteral("暂不上报设备标识（未登录或 client_id 未就绪）"));
        co_return false;
    }
    try {
        // Only ApiException becomes false; other exceptions reach the caller. Nothing after this
        // await touches a member, as the registrar may no longer exist by then.
        co_await m_auth.bindUid(clientId, userId, token);
    } catch (const ApiException& e) {
        say(QStringLiteral("设备标识上报失败：") + e.message());
        co_return false;
    }
    say(QStringLiteral("设备标识已上报：") + shorten(token));
    co_return true;
}

QCoro::Task<> PushRegistrar::retryVoip()
{
    const QString voip = m_store.cidVoip().value_or(QString());
    if (voip.isEmpty()) {
        co_return;
    }
    try {
        // Compares the tokens themselves, so a changed VoIP token is reported again.
        if (voip == m_store.cidVoipReported().value_or(QString())) {
            say(QStringLiteral("VoIP 标识服务端已经收过了，不用重新上报"));
            co_return;
        }
        QPointer<PushRegistrar> self(this);
        const bool accepted = co_await report(voip);
        if (!self) {
            co_return;
        }
        if (accepted) {
            // Saved only after acceptance: a failed report leaves the two values different, and
            // the next call tries again.
            co_await m_store.saveCidVoipReported(voip);
        } else {
            say(QStringLiteral("VoIP 标识这次没报成（未登录 / 网络），下次登录或连接时再试"));
        }
    } catch (const std::exception& e) {
        say(QStringLiteral("登记 VoIP 标识失败：") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> PushRegistrar::ensure()
{
    // Held here: a run that finishes at once (no token source to wait for) has already
    // cleared the marker when it returns.
    std::shared_ptr<Flight> flight = m_flight;
    if (!flight) {
        flight = std::make_shared<Flight>();
        // The marker is set before the run starts, since the run compares it with its own flight
        // when it ends and a call made meanwhile must find it.
        m_flight = flight;
        auto running = run(flight);
    }
    // Callers wait on the flight, not on the run's task. If the run has already finished, done is
    // true and the await doesn't suspend.
    FlightAwaiter shared { flight }; // named: see the note in chat_sync_service.cpp
    co_await shared;
}

QCoro::Task<> PushRegistrar::run(std::shared_ptr<Flight> flight)
{
    QPointer<PushRegistrar> self(this);
    // Counts real runs; a call that joins a running one adds nothing.
    ++m_runs;
    try {
        co_await retryVoip();
        if (self) {
            std::optional<QString> token;
            // Caught apart from the outer block, so a failed read is logged as such. The token
            // then stays none, and the branch for a missing token logs as well.
            try {
                token = co_await m_source.current();
            } catch (const std::exception& e) {
                if (self) {
                    say(QStringLiteral("读取设备标识失败：") + QString::fromUtf8(e.what()));
                }
            }
            if (self && token && !token->isEmpty()) {
                const bool accepted = co_await report(*token);
                if (accepted && self) {
                    // Named first: GCC 12 mishandles a converted temporary inside co_await.
                    std::optional<QString> cid = *token;
                    co_await m_store.setString(QStringLiteral("cid"), std::move(cid));
                }
            } else if (self && !token) {
                say(QStringLiteral("没拿到设备标识（推送通道不可用？），这次不登记"));
            }
        }
    } catch (const std::exception& e) {
        if (self) {
            say(QStringLiteral("登记设备标识失败：") + QString::fromUtf8(e.what()));
        }
    }
    // The marker goes when the run ends, whatever its outcome.
    if (self && m_flight == flight) {
        m_flight.reset();
    }
    // Already done when the destructor has released the waiters.
    if (!flight->done) {
        flight->done = true;
        // The list is emptied before the loop, so resumed code can't change the vector being
        // walked.
        for (const auto waiter : std::exchange(flight->waiters, {})) {
            waiter.resume();
        }
    }
}

} // namespace vt
