/*
 * Keeps the room's timed events, copies each to the log and prints the counters as one line. Times
 * count from the clock reading taken in the constructor. record raises only the failure count; the
 * other counters change through the mutable counts().
 */
#include "domain/group_call/sfu_trace.h"

#include "core/util/clock.h"
#include "core/util/log.h"

namespace vt {

QString SfuTraceEntry::label() const
{
    // Dividing as a double keeps the tenths: 12340 ms gives "+12.3s".
    return QStringLiteral("+") + QString::number(static_cast<double>(elapsedMs) / 1000.0, 'f', 1)
        + QStringLiteral("s");
}

QString SfuTraceEntry::toString() const
{
    QString line = label() + QLatin1Char(' ') + text;
    if (failure) {
        line += QStringLiteral("  ← 失败");
    }
    return line;
}

SfuTrace::SfuTrace(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_startMs(clock.nowMs())
{
}

void SfuTrace::record(const QString& text, bool failure)
{
    log::line(QStringLiteral("[群通话]") + (failure ? QStringLiteral(" ✗") : QString())
        + QLatin1Char(' ') + text);
    m_entries.append({ m_clock.nowMs() - m_startMs, text, failure });
    while (m_entries.size() > kCapacity) {
        m_entries.removeFirst();
    }
    if (failure) {
        ++m_counts.failures;
    }
    // Emitted last, so a slot already sees the new entry, the trimmed list and the raised failure
    // count.
    Q_EMIT changed();
}

QString SfuTrace::counters() const
{
    const Counts& c = m_counts;
    // Each arg call fills the lowest marker left, so the calls must stay in the order %1 to %8.
    return QStringLiteral(
        "发布 %1 · 订阅 %2 · 重协商 %3 · 关闭 %4 · 重建 %5 · 失败 %6 · 心跳 %7（失败 %8）")
        .arg(c.publishes)
        .arg(c.subscribes)
        .arg(c.renegotiations)
        .arg(c.closes)
        .arg(c.rebuilds)
        .arg(c.failures)
        .arg(c.heartbeats)
        .arg(c.heartbeatFailures);
}

} // namespace vt
