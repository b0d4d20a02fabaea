#include "features/home/home_tab_index.h"

#include <algorithm>

namespace vt {

int HomeTabIndex::clamped(int tabCount) const
{
    return tabCount < 1 ? 0 : std::clamp(m_value, 0, tabCount - 1);
}

void HomeTabIndex::set(int value)
{
    if (m_value == value) {
        return;
    }
    m_value = value;
    Q_EMIT changed();
}

} // namespace vt
