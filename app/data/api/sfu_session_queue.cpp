/*
 * Settling and poisoning for the steps that run() chains in the header: each step waits on the one
 * before it, and its Settle destructor passes control on whether the step returned or threw.
 */
#include "data/api/sfu_session_queue.h"

#include "core/util/log.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vt {

SfuSessionQueue::SfuSessionQueue(QString sessionId)
    : m_sessionId(std::move(sessionId))
{
}

SfuSessionQueue::Settle::~Settle()
{
    // Set before the waiter is looked at: a later step that finds this true does not suspend at
    // all.
    step->settled = true;
    if (const std::coroutine_handle<> next = std::exchange(step->waiter, {})) {
        // Never resume the next step inside this one's unwinding.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
    }
}

SfuFailure SfuSessionQueue::rebuildRequired() const
{
    // Callers test m_poison first; an empty one must not reach this dereference.
    const SfuFailure& p = *m_poison;
    return { p.kind(), QStringLiteral("会话已失效，需要重建：") + p.message(), p.code(),
        p.operation() };
}

void SfuSessionQueue::poisonWith(const SfuFailure& failure, const QString& label)
{
    if (m_poison) {
        return;
    }
    m_poison = failure;
    log::line(QStringLiteral("[群通话] 会话 ") + m_sessionId + QStringLiteral(" 判定为不可用（")
        + label + QStringLiteral("：") + sfuFailureKindName(failure.kind())
        + QStringLiteral("），需要换新会话重建"));
    if (m_onPoisoned) {
        const SfuFailure poison = *m_poison;
        m_onPoisoned(poison);
    }
}

} // namespace vt
