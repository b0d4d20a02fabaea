#include "features/call/call_page_host.h"

#include "core/router/router.h"
#include "domain/call/call_controller.h"

namespace vt {

CallPageHost::CallPageHost(CallController& calls, Router& router, QObject* parent)
    : QObject(parent)
    , m_calls(calls)
    , m_router(router)
{
    connect(&calls, &CallController::viewStateChanged, this, &CallPageHost::sync);
    sync();
}

void CallPageHost::sync()
{
    const bool active = m_calls.viewState().isActive();
    if (active && !m_routePushed) {
        m_routePushed = true;
        m_router.push(kRoute);
    } else if (!active && m_routePushed) {
        m_routePushed = false;
        // Only the call page itself: a page the user opened over it stays.
        if (m_router.canPop() && m_router.path() == kRoute) {
            m_router.pop();
        }
    }
}

} // namespace vt
