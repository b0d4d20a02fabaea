#include "features/call/call_window_page_view.h"

#include "core/format/call_duration.h"
#include "core/i18n/app_i18n.h"
#include "core/platform/desktop_window_native.h"
#include "core/util/spawn.h"
#include "data/media/call_media_engine.h"
#include "features/call/desktop_call_window.h"
#include "features/call/screen_share_picker.h"

#include <QVideoSink>

namespace vt {

namespace {

// Sinks travel as QObject: the type is checked by name, so the app never links Qt Multimedia.
QVideoSink* sinkOf(QObject* object)
{
    return object && object->inherits("QVideoSink") ? static_cast<QVideoSink*>(object) : nullptr;
}

} // namespace

CallWindowPageView::CallWindowPageView(DesktopCallWindow& window, DesktopWindowNative& native,
    AppI18n& i18n, ScreenSharePicker& picker, QObject* parent)
    : CallPageView(parent)
    , m_window(window)
    , m_native(native)
    , m_i18n(i18n)
    , m_picker(picker)
{
    connect(&window, &DesktopCallWindow::changed, this, &CallPageView::changed);
    connect(&window, &DesktopCallWindow::pipChanged, this, &CallWindowPageView::pipChanged);
    connect(&i18n, &AppI18n::changed, this, &CallPageView::changed);
}

CallWindowPageView::~CallWindowPageView()
{
    if (m_window.hasEngine()) {
        if (m_localSink) {
            m_window.engine().setLocalVideoSink(nullptr);
        }
        if (m_remoteSink) {
            m_window.engine().setRemoteVideoSink(nullptr);
        }
    }
}

QString CallWindowPageView::phase() const
{
    return callPhaseName(m_window.state().session.phase);
}

bool CallWindowPageView::video() const
{
    return m_window.state().session.isVideo();
}

bool CallWindowPageView::caller() const
{
    return m_window.state().session.caller;
}

bool CallWindowPageView::talking() const
{
    const CallSession& s = m_window.state().session;
    return s.phase == CallPhase::connected || (s.phase == CallPhase::connecting && s.caller);
}

QString CallWindowPageView::displayName() const
{
    const CallSession& s = m_window.state().session;
    return s.peerName.isEmpty() ? s.peerId : s.peerName;
}

QString CallWindowPageView::peerAvatar() const
{
    return m_window.state().session.peerAvatar;
}

QString CallWindowPageView::statusText() const
{
    if (talking()) {
        return {};
    }
    const CallSession& s = m_window.state().session;
    QString key;
    if (s.phase == CallPhase::incoming) {
        key = s.isVideo() ? QStringLiteral("call.incomingVideo")
                          : QStringLiteral("call.incomingVoice");
    } else if (s.caller || s.phase != CallPhase::connecting) {
        key = QStringLiteral("call.waitingAnswer");
    } else {
        key = QStringLiteral("call.connecting");
    }
    return m_i18n.t(key, { { QStringLiteral("name"), displayName() } });
}

QString CallWindowPageView::durationText() const
{
    const qint64 seconds = m_window.state().session.callTime;
    return talking() && seconds > 0 ? format::formatCallDuration(seconds) : QString();
}

bool CallWindowPageView::microphoneEnabled() const
{
    return m_window.state().microphoneEnabled;
}

bool CallWindowPageView::cameraEnabled() const
{
    return m_window.state().cameraEnabled;
}

bool CallWindowPageView::speakerEnabled() const
{
    return m_window.state().speakerEnabled;
}

bool CallWindowPageView::hasLocalStream() const
{
    return m_window.state().hasLocalStream;
}

bool CallWindowPageView::hasRemoteStream() const
{
    return m_window.state().hasRemoteStream;
}

bool CallWindowPageView::remoteBig() const
{
    return m_window.state().remoteBig;
}

bool CallWindowPageView::canShareScreen() const
{
    return m_window.state().canShareScreen;
}

bool CallWindowPageView::screenSharing() const
{
    return m_window.state().screenSharing;
}

QString CallWindowPageView::bigStream() const
{
    const CallViewState& v = m_window.state();
    const QString local = v.hasLocalStream ? QStringLiteral("local") : QString();
    const QString remote = v.hasRemoteStream ? QStringLiteral("remote") : QString();
    const QString first = v.remoteBig ? remote : local;
    return first.isEmpty() ? (v.remoteBig ? local : remote) : first;
}

QString CallWindowPageView::smallStream() const
{
    const CallViewState& v = m_window.state();
    const QString big = bigStream();
    if (big == u"local") {
        return v.hasRemoteStream ? QStringLiteral("remote") : QString();
    }
    if (big == u"remote") {
        return v.hasLocalStream ? QStringLiteral("local") : QString();
    }
    return {};
}

bool CallWindowPageView::pip() const
{
    return m_window.pip();
}

void CallWindowPageView::attachVideo(const QString& stream, QObject* object)
{
    QVideoSink* sink = sinkOf(object);
    if (stream == u"local") {
        m_localSink = sink;
        m_window.engine().setLocalVideoSink(sink);
    } else if (stream == u"remote") {
        m_remoteSink = sink;
        m_window.engine().setRemoteVideoSink(sink);
    }
}

void CallWindowPageView::detachVideo(const QString& stream, QObject* object)
{
    QVideoSink* sink = sinkOf(object);
    if (stream == u"local" && m_localSink == sink) {
        m_localSink = nullptr;
        m_window.engine().setLocalVideoSink(nullptr);
    } else if (stream == u"remote" && m_remoteSink == sink) {
        m_remoteSink = nullptr;
        m_window.engine().setRemoteVideoSink(nullptr);
    }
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
    return shareScreen(QPointer<QQuickItem>(context));
}

QCoro::Task<> CallWindowPageView::shareScreen(QPointer<QQuickItem> context)
{
    if (m_window.state().screenSharing) {
        m_window.shareScreen(QString(), false);
        co_return;
    }
    if (!m_window.state().canShareScreen || m_picking) {
        co_return;
    }
    QPointer<CallWindowPageView> self(this);
    m_picking = true;
    const std::optional<ScreenShareChoice> choice = co_await m_picker.show(context, true);
    if (!self) {
        co_return;
    }
    m_picking = false;
    // A share starts only from a source the user picked.
    if (!choice || !context || !choice->sourceId || choice->sourceId->isEmpty()) {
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
    spawn(this, m_native.dragBegin(), QStringLiteral("[通话窗口]"));
}

void CallWindowPageView::dragUpdate()
{
    spawn(this, m_native.dragUpdate(), QStringLiteral("[通话窗口]"));
}

void CallWindowPageView::dragEnd()
{
    spawn(this, m_native.dragEnd(), QStringLiteral("[通话窗口]"));
}

} // namespace vt
