/*
 * Decides when the bar for a call in the separate call window is visible, and passes its two
 * actions on. Visibility is computed on demand from the call state and the window engine's
 * fallback flag, and a change of either is announced through the same signal. Reopening goes to
 * the window transport and hanging up to the call controller.
 */
#include "features/call/call_mini_bar_view.h"

#include "core/i18n/app_i18n.h"
#include "core/util/spawn.h"
#include "domain/call/call_controller.h"
#include "domain/call/call_window_media_engine.h"
#include "domain/call/call_window_transport.h"

namespace vt {

namespace {

const QString kMiniBarTag = QStringLiteral("[通话窗口]");

} // namespace

CallMiniBarView::CallMiniBarView(CallController& calls, CallMediaEngine& engine,
    CallWindowTransport* transport, AppI18n& i18n, QObject* parent)
    : CallPageView(i18n, parent)
    , m_calls(calls)
    , m_engine(engine)
    , m_windowEngine(transport ? qobject_cast<CallWindowMediaEngine*>(&engine) : nullptr)
    , m_transport(transport)
{
    connect(&m_calls, &CallController::viewStateChanged, this, &CallMiniBarView::changed);
    if (m_windowEngine) {
        connect(m_windowEngine, &CallWindowMediaEngine::fellBackChanged, this,
            &CallMiniBarView::changed);
    }
}

bool CallMiniBarView::shown() const
{
    // A call that fell back to the main window shows its page there instead.
    return m_windowEngine && m_calls.viewState().isActive() && !m_windowEngine->fellBack();
}

void CallMiniBarView::reopen()
{
    if (!m_transport) {
        return;
    }
    // The transport is passed as an argument because a coroutine keeps its parameters in its own
    // frame, whereas captures would die with this temporary lambda.
    spawn([](CallWindowTransport* transport) -> OwnedTask<> { co_await transport->showWindow(); }(
                                                 m_transport),
        kMiniBarTag, QStringLiteral("回到通话窗"));
}

void CallMiniBarView::hangup()
{
    // Plain: a hang-up runs to its end; the devices close whatever becomes of the bar.
    spawn(&m_calls, m_calls.hangup(), kMiniBarTag, QStringLiteral("挂断"));
}

const CallViewState& CallMiniBarView::shownState() const
{
    return m_calls.viewState();
}

CallMediaEngine& CallMiniBarView::pictureEngine()
{
    return m_engine;
}

} // namespace vt
