#pragma once

#include <QtGlobal>

#include <algorithm>
#include <optional>

namespace vt {

// The delays of a reconcile retry series: 1 s, then twice the last, at most 5 s.
class SfuRetryLadder {
public:
    static constexpr qint64 kFirstMs = 1000;
    static constexpr qint64 kCapMs = 5000;

    // The delay of this retry; the next one is set up.
    qint64 next()
    {
        const qint64 delay = m_next.value_or(kFirstMs);
        m_next = std::min(delay * 2, kCapMs);
        return delay;
    }
    // The next series starts again at 1 s.
    void reset() { m_next.reset(); }

private:
    std::optional<qint64> m_next;
};

} // namespace vt
