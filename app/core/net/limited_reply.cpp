/*
 * Two single-shot timers abort the reply, each setting its own flag first, so the awaiting code
 * can tell which one fired.
 */
#include "core/net/limited_reply.h"

#include "core/net/reply_finished.h"

namespace vt {

LimitedReply::LimitedReply(QNetworkReply* reply, Clock& clock)
    : m_reply(reply)
    , m_clock(clock)
    , m_limit(clock.createTimer())
{
    m_limit->setSingleShot(true);
    QObject::connect(m_limit.get(), &ClockTimer::timeout, reply, [this, reply] {
        m_timedOut = true;
        reply->abort();
    });
}

LimitedReply::~LimitedReply()
{
    if (m_reply) {
        m_reply->deleteLater();
    }
}

void LimitedReply::limit(qint64 ms)
{
    m_limit->start(ms);
}

void LimitedReply::deadline(qint64 ms)
{
    // A second call restarts the same timer, so the abort stays connected once.
    if (!m_deadline) {
        m_deadline = m_clock.createTimer();
        m_deadline->setSingleShot(true);
        QObject::connect(
            m_deadline.get(), &ClockTimer::timeout, m_reply.data(), [this, r = m_reply.data()] {
                m_overDeadline = true;
                r->abort();
            });
    }
    m_deadline->start(ms);
}

QCoro::Task<bool> LimitedReply::finished()
{
    const bool ended = co_await ReplyFinished(m_reply.data());
    // Destroying the timers and the receiver drops their connections, so a late timeout cannot
    // mark an ended reply. m_limit is null from here on: limit() must not follow.
    m_limit.reset();
    m_deadline.reset();
    m_waiting.reset();
    co_return ended;
}

} // namespace vt
