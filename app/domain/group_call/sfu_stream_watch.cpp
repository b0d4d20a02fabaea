/*
 * Remembers each mid's last frame count and the time it changed, and reports the mids that have
 * stood still too long. An entry stays after its mid leaves the counters, so it is reported on
 * every later tick until keep, forget or reset drops it.
 */
#include "domain/group_call/sfu_stream_watch.h"

#include <QSet>

namespace vt {

QStringList SfuStreamWatch::tick(const QList<QPair<QString, qint64>>& counters, qint64 nowMs)
{
    QStringList frozen;
    QSet<QString> present;
    for (const auto& [mid, count] : counters) {
        present.insert(mid);
        auto it = std::find_if(
            m_seen.begin(), m_seen.end(), [&mid](const Seen& s) { return s.mid == mid; });
        if (it != m_seen.end() && it->count == count) {
            if (nowMs - it->changedAtMs >= kFrozenMs) {
                frozen << mid;
            }
        } else if (it != m_seen.end()) {
            // Any difference restarts the clock, also a count lower than before.
            it->count = count;
            it->changedAtMs = nowMs;
        } else {
            m_seen.append({ mid, count, nowMs });
        }
    }
    for (const Seen& s : std::as_const(m_seen)) {
        // The time runs from the last change of the count, not from the last tick that listed the
        // mid.
        if (!present.contains(s.mid) && nowMs - s.changedAtMs >= kFrozenMs) {
            frozen << s.mid;
        }
    }
    return frozen;
}

void SfuStreamWatch::keep(const QStringList& mids)
{
    m_seen.removeIf([&mids](const Seen& s) { return !mids.contains(s.mid); });
}

void SfuStreamWatch::forget(const QString& mid)
{
    m_seen.removeIf([&mid](const Seen& s) { return s.mid == mid; });
}

void SfuStreamWatch::reset()
{
    m_seen.clear();
}

} // namespace vt
