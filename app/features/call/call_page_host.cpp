#include "features/call/call_page_host.h"

#include "core/router/router.h"
#include "domain/call/call_controller.h"

#include <algorithm>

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
        // The call page goes, with any page opened over it during the call: a call page left
        // in the stack would keep the controller from ever taking a new call.
        const QList<RoutePage>& pages = m_router.pages();
        const bool inStack = std::any_of(pages.begin() + 1, pages.end(),
            [](const RoutePage& p) { return p.match.path == kRoute; });
        while (inStack && m_router.canPop()) {
            const bool wasCallPage = m_router.path() == kRoute;
            m_router.pop();
            if (wasCallPage) {
                break;
            }
        }
    }
}

} // namespace vt
