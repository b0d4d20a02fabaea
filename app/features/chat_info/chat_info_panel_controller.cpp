/*
 * Keeps an information controller alive only while the panel is shown. The embedded flag is fixed
 * at construction; the shared panel flag and what the page knows of its conversation can change,
 * and both lead to update(), which compares the wanted state with the current one.
 */
#include "features/chat_info/chat_info_panel_controller.h"

#include "features/chat_info/chat_info_panel_state.h"

namespace vt {

ChatInfoPanelController::ChatInfoPanelController(
    ChatInfoPanelState& state, bool embedded, Factory factory, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_embedded(embedded)
    , m_factory(std::move(factory))
{
    connect(&m_state, &ChatInfoPanelState::shownChanged, this, &ChatInfoPanelController::update);
}

bool ChatInfoPanelController::shown() const
{
    return m_embedded && m_state.shown() && m_exists;
}

void ChatInfoPanelController::setConversation(bool exists, int kind)
{
    if (exists == m_exists && kind == m_kind) {
        return;
    }
    const bool kindChanged = kind != m_kind;
    m_exists = exists;
    m_kind = kind;
    // Dropping the old controller lets update() build one for the new kind. While shown, a change
    // from 0 to 1 signals controllerChanged twice: first with null, then with the new controller.
    if (kindChanged && m_controller) {
        // Another kind gets a fresh controller with fresh member state.
        ChatInfoController* old = m_controller;
        m_controller = nullptr;
        Q_EMIT controllerChanged();
        old->deleteLater();
    }
    update();
}

void ChatInfoPanelController::toggle()
{
    m_state.toggle();
}

void ChatInfoPanelController::update()
{
    const bool now = shown();
    if (now && !m_controller && m_factory) {
        m_controller = m_factory(m_kind, this);
        connect(m_controller, &ChatInfoController::clearHistoryRequested, this,
            &ChatInfoPanelController::clearHistoryRequested);
        Q_EMIT controllerChanged();
    } else if (!now && m_controller) {
        ChatInfoController* old = m_controller;
        m_controller = nullptr;
        Q_EMIT controllerChanged();
        old->deleteLater();
    }
    // Compared with the last signalled value, so a call that changes nothing stays silent. The
    // controller is settled first, so listeners of shownChanged find it in its final state.
    if (now != m_wasShown) {
        m_wasShown = now;
        Q_EMIT shownChanged();
    }
}

} // namespace vt
