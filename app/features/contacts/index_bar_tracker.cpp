/*
 * Turns touch positions on a letter bar into signals. press and move both go through handle, which
 * finds the slot and emits toTop or jump when it differs from the last one; release forgets that
 * slot.
 */
#include "features/contacts/index_bar_tracker.h"

#include <cmath>

namespace vt {

void IndexBarTracker::setLetters(const QStringList& letters)
{
    if (letters == m_letters) {
        return;
    }
    m_letters = letters;
    Q_EMIT lettersChanged();
}

QStringList IndexBarTracker::cells() const
{
    return QStringList { kTop } + m_letters;
}

int IndexBarTracker::slotAt(qreal y, qreal height, int count)
{
    if (!(height > 0) || count <= 0) {
        return -1;
    }
    // With height 270 and 27 slots, y 25 gives slot 2, while y 300 gives 30 and is clamped to 26.
    const qreal slot = std::floor(y / (height / count));
    // Written as a negation so that NaN also lands on slot 0.
    if (!(slot >= 0)) {
        return 0;
    }
    return slot >= count ? count - 1 : int(slot);
}

void IndexBarTracker::press(qreal y, qreal height)
{
    if (!m_active) {
        m_active = true;
        Q_EMIT activeChanged();
    }
    handle(y, height);
}

void IndexBarTracker::move(qreal y, qreal height)
{
    handle(y, height);
}

void IndexBarTracker::release()
{
    m_last.clear();
    if (m_active) {
        m_active = false;
        Q_EMIT activeChanged();
    }
}

void IndexBarTracker::handle(qreal y, qreal height)
{
    const QStringList all = cells();
    const int index = slotAt(y, height, int(all.size()));
    if (index < 0 || all.at(index) == m_last) {
        return;
    }
    m_last = all.at(index);
    if (m_last == kTop) {
        Q_EMIT toTop();
    } else {
        Q_EMIT jump(m_last);
    }
}

} // namespace vt
