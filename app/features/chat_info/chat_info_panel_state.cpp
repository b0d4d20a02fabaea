#include "features/chat_info/chat_info_panel_state.h"

#include "core/util/service_container.h"

namespace vt {

ChatInfoPanelState::ChatInfoPanelState(QObject* parent)
    : QObject(parent)
{
}

ChatInfoPanelState::ChatInfoPanelState(ServiceContainer&)
    : QObject(nullptr)
{
}

ChatInfoPanelState* ChatInfoPanelState::create(QQmlEngine* qmlEngine, QJSEngine* jsEngine)
{
    Q_UNUSED(qmlEngine);
    return qmlService<ChatInfoPanelState>(jsEngine);
}

bool ChatInfoPanelState::toggle()
{
    m_shown = !m_shown;
    Q_EMIT shownChanged();
    return m_shown;
}

} // namespace vt
