#include "features/call/call_page_controller.h"

#include "core/format/call_duration.h"
#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/ui/dialogs.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/media/call_media_engine.h"
#include "domain/call/one_to_one_call_controller.h"
#include "features/call/call_diagnostics_sheet_model.h"
#include "features/call/screen_share_picker.h"

#include <QQuickItem>
#include <QVideoSink>

namespace vt {

namespace {

const QString kTag = QStringLiteral("[通话]");

} // namespace

CallPageController::CallPageController(CallPageServices services, QObject* parent)
    : CallPageView(parent)
    , m_s(services)
{
    m_s.calls.setPageOpen(true);
    connect(&m_s.calls, &CallController::viewStateChanged, this, &CallPageController::changed);
    connect(&m_s.i18n, &AppI18n::changed, this, &CallPageController::changed);
}

CallPageController::~CallPageController()
{
    if (m_localSink) {
        m_s.engine.setLocalVideoSink(nullptr);
    }
    if (m_remoteSink) {
        m_s.engine.setRemoteVideoSink(nullptr);
    }
    m_s.calls.setPageOpen(false);
    spawn(&m_s.calls, m_s.calls.reset(), kTag, QStringLiteral("通话页关闭"));
}

QString CallPageController::phase() const
{
    return callPhaseName(m_s.calls.session().phase);
}

bool CallPageController::video() const
{
    return m_s.calls.session().isVideo();
}

bool CallPageController::caller() const
{
    return m_s.calls.session().caller;
}

bool CallPageController::talking() const
{
    const CallSession& s = m_s.calls.session();
    return s.phase == CallPhase::connected || (s.phase == CallPhase::connecting && s.caller);
}

QString CallPageController::displayName() const
{
    const CallSession& s = m_s.calls.session();
    return s.peerName.isEmpty() ? s.peerId : s.peerName;
}

QString CallPageController::peerAvatar() const
{
    return m_s.calls.session().peerAvatar;
}

QString CallPageController::statusText() const
{
    if (talking()) {
        return {};
    }
    const CallSession& s = m_s.calls.session();
    QString key;
    if (s.phase == CallPhase::incoming) {
        key = s.isVideo() ? QStringLiteral("call.incomingVideo")
                          : QStringLiteral("call.incomingVoice");
    } else if (s.caller || s.phase != CallPhase::connecting) {
        key = QStringLiteral("call.waitingAnswer");
    } else {
        key = QStringLiteral("call.connecting");
    }
    return m_s.i18n.t(key, { { QStringLiteral("name"), displayName() } });
}

QString CallPageController::durationText() const
{
    const qint64 seconds = m_s.calls.session().callTime;
    return talking() && seconds > 0 ? format::formatCallDuration(seconds) : QString();
}

bool CallPageController::microphoneEnabled() const
{
    return m_s.calls.viewState().microphoneEnabled;
}

bool CallPageController::cameraEnabled() const
{
    return m_s.calls.viewState().cameraEnabled;
}

bool CallPageController::speakerEnabled() const
{
    return m_s.calls.viewState().speakerEnabled;
}

bool CallPageController::hasLocalStream() const
{
    return m_s.calls.viewState().hasLocalStream;
}

bool CallPageController::hasRemoteStream() const
{
    return m_s.calls.viewState().hasRemoteStream;
}

bool CallPageController::remoteBig() const
{
    return m_s.calls.viewState().remoteBig;
}

bool CallPageController::inPip() const
{
    return m_s.calls.viewState().inPip;
}

bool CallPageController::canShareScreen() const
{
    return m_s.calls.viewState().canShareScreen;
}

bool CallPageController::screenSharing() const
{
    return m_s.calls.viewState().screenSharing;
}

QString CallPageController::bigStream() const
{
    const CallViewState& v = m_s.calls.viewState();
    const QString local = v.hasLocalStream ? QStringLiteral("local") : QString();
    const QString remote = v.hasRemoteStream ? QStringLiteral("remote") : QString();
    const QString first = v.remoteBig ? remote : local;
    return first.isEmpty() ? (v.remoteBig ? local : remote) : first;
}

QString CallPageController::smallStream() const
{
    const CallViewState& v = m_s.calls.viewState();
    const QString big = bigStream();
    if (big == u"local") {
        return v.hasRemoteStream ? QStringLiteral("remote") : QString();
    }
    if (big == u"remote") {
        return v.hasLocalStream ? QStringLiteral("local") : QString();
    }
    return {};
}

void CallPageController::accept()
{
    spawn(&m_s.calls, m_s.calls.accept(), kTag, QStringLiteral("接听"));
}

void CallPageController::hangup()
{
    spawn(&m_s.calls, m_s.calls.hangup(), kTag, QStringLiteral("挂断"));
}

void CallPageController::toggleMicrophone()
{
    m_s.calls.toggleMicrophone();
}

void CallPageController::toggleSpeaker()
{
    spawn(&m_s.calls, m_s.calls.toggleSpeaker(), kTag, QStringLiteral("扬声器"));
}

void CallPageController::toggleCamera()
{
    if (!m_s.calls.viewState().screenSharing) {
        m_s.calls.toggleCamera();
    }
}

void CallPageController::switchCamera()
{
    if (!m_s.calls.viewState().screenSharing) {
        spawn(&m_s.calls, m_s.calls.switchCamera(), kTag, QStringLiteral("切换摄像头"));
    }
}

void CallPageController::toggleLayout()
{
    m_s.calls.toggleLayout();
}

QCoro::QmlTask CallPageController::toggleScreenShare(QQuickItem* context)
{
    return shareScreen(QPointer<QQuickItem>(context));
}

QCoro::Task<> CallPageController::shareScreen(QPointer<QQuickItem> context)
{
    OneToOneCallController& calls = m_s.calls;
    if (calls.viewState().screenSharing) {
        co_await calls.toggleScreenShare(QString(), false);
        co_return;
    }
    if (!calls.viewState().canShareScreen || m_picking) {
        co_return;
    }
    QPointer<CallPageController> self(this);
    m_picking = true;
    const std::optional<ScreenShareChoice> choice = co_await m_s.picker.show(context, true);
    if (!self) {
        co_return; // a pick that arrives after the page went is dropped
    }
    m_picking = false;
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
    // The sheet's model goes with the sheet, not with the page.
    auto* model = new CallDiagnosticsSheetModel(
        m_s.calls, m_s.i18n, m_s.notices, m_s.saver, m_s.clock, QString(), &m_s.calls);
    QPointer<CallDiagnosticsSheetModel> sheetModel(model);
    SheetOptions options;
    options.isScrollControlled = true;
    options.topRadius = 12;
    const QVariantMap properties { { QStringLiteral("model"), QVariant::fromValue(model) } };
    const QUrl sheet(QStringLiteral("qrc:/qt/qml/Vantorell/Call/CallDiagnosticsSheet.qml"));
    co_await m_s.dialogs.showAppSheet(context, sheet, properties, QColor(Qt::white), options);
    if (sheetModel) {
        sheetModel->sheetClosed();
        sheetModel->deleteLater();
    }
}

namespace {

// Video outputs hand their QVideoSink over as a QObject: the type is checked by name, so the
// app never links Qt Multimedia (the start would map it).
QVideoSink* videoSinkOf(QObject* object)
{
    return object && object->inherits("QVideoSink") ? static_cast<QVideoSink*>(object) : nullptr;
}

} // namespace

void CallPageController::attachVideo(const QString& stream, QObject* object)
{
    QVideoSink* sink = videoSinkOf(object);
    if (stream == u"local") {
        m_localSink = sink;
        m_s.engine.setLocalVideoSink(sink);
    } else if (stream == u"remote") {
        m_remoteSink = sink;
        m_s.engine.setRemoteVideoSink(sink);
    } else {
        return;
    }
    log::line(QStringLiteral("[通话] 画面绑流：") + stream + QStringLiteral(" 画面轨=[")
        + (sink ? stream + QStringLiteral("-video") : QString()) + QStringLiteral("]"));
}

void CallPageController::detachVideo(const QString& stream, QObject* object)
{
    QVideoSink* sink = videoSinkOf(object);
    if (stream == u"local" && m_localSink == sink) {
        m_localSink = nullptr;
        m_s.engine.setLocalVideoSink(nullptr);
    } else if (stream == u"remote" && m_remoteSink == sink) {
        m_remoteSink = nullptr;
        m_s.engine.setRemoteVideoSink(nullptr);
    }
}

} // namespace vt
