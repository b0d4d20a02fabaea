/*
 * Backs the call page shown inside the separate call window. What it shows is read straight from
 * DesktopCallWindow, and the call buttons leave as named actions through that object, so no call
 * state changes here. Dragging goes to the native window instead. Sharing the screen is the one
 * path with several steps: a coroutine waits for the picker before anything is sent.
 */
#include "features/call/call_window_page_view.h"

#include "core/i18n/app_i18n.h"
#include "core/platform/desktop_window_native.h"
#include "core/util/plain_task.h"
#include "core/util/spawn.h"
#include "data/media/call_media_engine.h"
#include "features/call/desktop_call_window.h"
#include "features/call/screen_share_picker.h"

namespace vt {

CallWindowPageView::CallWindowPageView(DesktopCallWindow& window, DesktopWindowNative& native,
    AppI18n& i18n, ScreenSharePicker& picker, QObject* parent)
    : CallPageView(i18n, parent)
    , m_window(window)
    , m_native(native)
    , m_picker(picker)
{
    connect(&window, &DesktopCallWindow::changed, this, &CallPageView::changed);
    connect(&window, &DesktopCallWindow::pipChanged, this, &CallWindowPageView::pipChanged);
}

CallWindowPageView::~CallWindowPageView()
{
    // engine() builds an engine on demand, so without this check closing a page could create one
    // just to release its video.
    if (m_window.hasEngine()) {
        releaseVideo(m_window.engine());
    }
}

const CallViewState& CallWindowPageView::shownState() const
{
    return m_window.state();
}

CallMediaEngine& CallWindowPageView::pictureEngine()
{
    return m_window.engine();
}

bool CallWindowPageView::pip() const
{
    return m_window.pip();
}

void CallWindowPageView::accept()
{
    m_window.action(QStringLiteral("accept"));
}

void CallWindowPageView::hangup()
{
    m_window.action(QStringLiteral("hangup"));
}

void CallWindowPageView::toggleMicrophone()
{
    m_window.action(QStringLiteral("mic"));
}

void CallWindowPageView::toggleCamera()
{
    if (!m_window.state().screenSharing) {
        m_window.action(QStringLiteral("camera"));
    }
}

void CallWindowPageView::toggleLayout()
{
    m_window.action(QStringLiteral("layout"));
}

void CallWindowPageView::openDiagnostics()
{
    m_window.action(QStringLiteral("diagnostics"));
}

QCoro::QmlTask CallWindowPageView::toggleScreenShare(QQuickItem* context)
{
    return plainTask(shareScreen(QPointer<QQuickItem>(context)));
}

OwnedTask<> CallWindowPageView::shareScreen(QPointer<QQuickItem> context)
{
    // Stopping needs no picker: an empty id with audio off is the stop request, and
    // DesktopCallWindow sends the empty id as a null sourceId.
    if (m_window.state().screenSharing) {
        m_window.shareScreen(QString(), false);
        co_return;
    }
    if (!m_window.state().canShareScreen || m_picking) {
        co_return;
    }
    // Held across the wait, so a second press while the sheet is open returns above instead of
    // opening another picker.
    m_picking = true;
    const std::optional<ScreenShareChoice> choice = co_await m_picker.show(context, true);
    m_picking = false;
    // A share starts only from a source the user picked.
    if (!choice || !context || !choice->sourceId || choice->sourceId->isEmpty()) {
        // Also reached when the picker had nothing to list, which it reports as a choice without a
        // sourceId, and when the page item was destroyed during the wait.
        co_return;
    }
    m_window.shareScreen(*choice->sourceId, choice->withAudio);
}

void CallWindowPageView::togglePip()
{
    m_window.togglePip();
}

void CallWindowPageView::dragBegin()
{
    spawn(m_native.dragBegin(), QStringLiteral("[通话窗口]"));
}

void CallWindowPageView::dragUpdate()
{
    spawn(m_native.dragUpdate(), QStringLiteral("[通话窗口]"));
}

void CallWindowPageView::dragEnd()
{
    spawn(m_native.dragEnd(), QStringLiteral("[通话窗口]"));
}

} // namespace vt
