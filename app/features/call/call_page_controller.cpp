/*
 * Connects the call page to the one-to-one call controller for as long as the page exists.
 * Construction marks the page as open and forwards state changes; destruction lets go of the
 * video, marks it closed and resets the call. Button actions go straight to the controller or are
 * spawned as tasks, so the page learns the outcome through the view state. Screen sharing and the
 * diagnostics sheet instead return tasks that QML can await.
 */
#include "features/call/call_page_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/ui/dialogs.h"
#include "core/util/log.h"
#include "core/util/plain_task.h"
#include "core/util/spawn.h"
#include "data/media/call_media_engine.h"
#include "domain/call/one_to_one_call_controller.h"
#include "features/call/call_diagnostics_sheet_model.h"
#include "features/call/screen_share_picker.h"

#include <QQuickItem>

namespace vt {

namespace {

const QString kCallPageTag = QStringLiteral("[通话]");

} // namespace

CallPageController::CallPageController(CallPageServices services, QObject* parent)
    : CallPageView(services.i18n, parent)
    , m_s(services)
{
    m_s.calls.setPageOpen(true);
    connect(&m_s.calls, &CallController::viewStateChanged, this, &CallPageController::changed);
}

CallPageController::~CallPageController()
{
    releaseVideo(m_s.engine);
    m_s.calls.setPageOpen(false);
    // A destructor cannot await, so the reset is spawned and must not rely on this object.
    spawn(m_s.calls.reset(), kCallPageTag, QStringLiteral("通话页关闭"));
}

const CallViewState& CallPageController::shownState() const
{
    return m_s.calls.viewState();
}

void CallPageController::accept()
{
    // Plain: the controller's own work behind its interface, bound to it inside.
    spawn(&m_s.calls, m_s.calls.accept(), kCallPageTag, QStringLiteral("接听"));
}

void CallPageController::hangup()
{
    // Plain: a hang-up runs to its end; the devices close whatever becomes of the page.
    spawn(&m_s.calls, m_s.calls.hangup(), kCallPageTag, QStringLiteral("挂断"));
}

void CallPageController::toggleMicrophone()
{
    m_s.calls.toggleMicrophone();
}

void CallPageController::toggleSpeaker()
{
    spawn(m_s.calls.toggleSpeaker(), kCallPageTag, QStringLiteral("扬声器"));
}

void CallPageController::toggleCamera()
{
    // Camera actions are ignored while the screen is being shared.
    if (!m_s.calls.viewState().screenSharing) {
        m_s.calls.toggleCamera();
    }
}

void CallPageController::switchCamera()
{
    if (!m_s.calls.viewState().screenSharing) {
        spawn(m_s.calls.switchCamera(), kCallPageTag, QStringLiteral("切换摄像头"));
    }
}

void CallPageController::toggleLayout()
{
    m_s.calls.toggleLayout();
}

QCoro::QmlTask CallPageController::toggleScreenShare(QQuickItem* context)
{
    // The item may be deleted while the picker is open, so the raw pointer is wrapped before the
    // first wait.
    return plainTask(shareScreen(QPointer<QQuickItem>(context)));
}

OwnedTask<> CallPageController::shareScreen(QPointer<QQuickItem> context)
{
    OneToOneCallController& calls = m_s.calls;
    // The same action stops a running share, and this path needs neither a picker nor a source.
    if (calls.viewState().screenSharing) {
        co_await calls.toggleScreenShare(QString(), false);
        co_return;
    }
    // The flag covers the time the picker is open: a second tap then ends here instead of opening
    // another one.
    if (!calls.viewState().canShareScreen || m_picking) {
        co_return;
    }
    m_picking = true;
    // A pick that arrives after the page went is dropped.
    const std::optional<ScreenShareChoice> choice = co_await m_s.picker.show(context, true);
    m_picking = false;
    // Ends quietly when the picker gave no choice or the item it opened over has gone; only a
    // choice without a source is reported below.
    if (!choice || !context) {
        co_return;
    }
    // A share starts only from a source the user picked: with nothing to pick from, the
    // platform's own choice is not taken.
    if (!choice->sourceId || choice->sourceId->isEmpty()) {
        log::line(QStringLiteral("[通话] 没有可共享的屏幕或窗口，不共享"));
        m_s.notices.toast(m_s.i18n.t(QStringLiteral("call.shareFailed")));
        co_return;
    }
    const QString sourceId = *choice->sourceId;
    const bool withAudio = choice->withAudio;
    co_await calls.toggleScreenShare(sourceId, withAudio);
}

QCoro::QmlTask CallPageController::openDiagnostics(QQuickItem* context)
{
    return showDiagnostics(QPointer<QQuickItem>(context));
}

QCoro::Task<> CallPageController::showDiagnostics(QPointer<QQuickItem> context)
{
    if (!context) {
        co_return;
    }
    // The references are gathered before the wait and no member is read after it, so the sheet
    // does not need this controller to stay alive.
    const CallDiagnosticsSheetServices sheet { m_s.calls, m_s.i18n, m_s.notices, m_s.saver,
        m_s.clock, m_s.dialogs };
    co_await showCallDiagnosticsSheet(sheet, context);
}

} // namespace vt
