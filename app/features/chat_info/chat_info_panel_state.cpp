/*
 * Flips the shared panel flag and signals before returning it.
 */
#include "features/chat_info/chat_info_panel_state.h"

namespace vt {

bool ChatInfoPanelState::toggle()
{
    m_shown = !m_shown;
    Q_EMIT shownChanged();
    return m_shown;
}

} // namespace vt
