#pragma once

#include "core/util/clock.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <memory>

namespace vt {

// One request's reply under its time limits, as each client awaits it: the reply is aborted
// when a limit passes, this says afterwards which one did, and the reply goes (deleteLater)
// with this object. Lives in the awaiting coroutine's frame; the reply's own signals reach it
// only while finished() waits.
class LimitedReply {
public:
    LimitedReply(QNetworkReply* reply, Clock& clock);
    ~LimitedReply();
    LimitedReply(const LimitedReply&) = delete;
    LimitedReply& operator=(const LimitedReply&) = delete;
    LimitedReply(LimitedReply&&) = delete;
    LimitedReply& operator=(LimitedReply&&) = delete;

    // Aborts the reply when `ms` pass from now without a restart (restartOn).
    void limit(qint64 ms);
    // Each `signal` of the reply starts the limit again, at `ms`, and counts as movement.
    template <typename Signal> void restartOn(Signal signal, qint64 ms)
    {
        QObject::connect(m_reply.data(), signal, m_limit.get(), [this, ms] {
            m_moved = true;
            m_limit->start(ms);
        });
    }
    // Aborts the reply when `ms` pass from now, however steadily bytes move.
    void deadline(qint64 ms);
    // Runs `handler` on each `signal` of the reply until finished() returns.
    template <typename Signal, typename Handler> void whileWaiting(Signal signal, Handler handler)
    {
        QObject::connect(m_reply.data(), signal, m_waiting.get(), std::move(handler));
    }

    // Waits for the reply's end (see ReplyFinished): false when it was destroyed unfinished.
    // The limits and the handlers end with the wait.
    QCoro::Task<bool> finished();

    // Null once the reply was destroyed.
    [[nodiscard]] QNetworkReply* reply() const { return m_reply.data(); }
    // The limit passed (and aborted the reply).
    [[nodiscard]] bool timedOut() const { return m_timedOut; }
    // The deadline passed (and aborted the reply).
    [[nodiscard]] bool overDeadline() const { return m_overDeadline; }
    // A restarting signal came.
    [[nodiscard]] bool moved() const { return m_moved; }

private:
    QPointer<QNetworkReply> m_reply;
    Clock& m_clock;
    std::unique_ptr<ClockTimer> m_limit;
    std::unique_ptr<ClockTimer> m_deadline;
    std::unique_ptr<QObject> m_waiting = std::make_unique<QObject>();
    bool m_timedOut = false;
    bool m_overDeadline = false;
    bool m_moved = false;
};

} // namespace vt
