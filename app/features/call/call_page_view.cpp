/*
 * Turns the CallViewState that a subclass returns from shownState() into the texts, flags and
 * stream names the call screens bind to. The getters read that state afresh, so a subclass must
 * emit changed() when it changes or the bindings keep old values. They build on each other:
 * talking() decides between statusText() and durationText(), and hasRemoteStream() feeds
 * bigStream(), which feeds smallStream(). The only call data kept here is the two attached sinks,
 * which are handed to the engine and taken back from it.
 */
#include "features/call/call_page_view.h"

#include "core/format/call_duration.h"
#include "core/i18n/app_i18n.h"
#include "core/util/log.h"
#include "core/util/outside_text.h"
#include "data/media/call_media_engine.h"

#include <QVideoSink>

namespace vt {

namespace {

// Video outputs hand their QVideoSink over as a QObject: the type is checked by name, so the
// app never links Qt Multimedia (the start would map it).
QVideoSink* videoSinkOf(QObject* object)
{
    // The cast itself checks nothing, so the name test must come first. Null or an object of
    // another type gives null.
    return object && object->inherits("QVideoSink") ? static_cast<QVideoSink*>(object) : nullptr;
}

} // namespace

CallPageView::CallPageView(AppI18n& i18n, QObject* parent)
    : CallVideoSource(parent)
    , m_i18n(i18n)
{
    // The translated texts depend on i18n as well as on the call state, so its signal must make
    // the bindings read again too.
    connect(&i18n, &AppI18n::changed, this, &CallPageView::changed);
}

QString CallPageView::phase() const
{
    return callPhaseName(shownState().session.phase);
}

bool CallPageView::video() const
{
    return shownState().session.isVideo();
}

bool CallPageView::caller() const
{
    return shownState().session.caller;
}

bool CallPageView::talking() const
{
    const CallSession& s = shownState().session;
    return s.phase == CallPhase::connected || (s.phase == CallPhase::connecting && s.caller);
}

QString CallPageView::displayName() const
{
    const CallSession& s = shownState().session;
    // The call window's state comes over a channel: the shown-name rule holds here as well.
    const QString name = outside::shownName(s.peerName);
    // A peer whose name comes out empty is shown by its id, put through the same rule.
    return name.isEmpty() ? outside::shownName(s.peerId) : name;
}

QString CallPageView::peerAvatar() const
{
    return shownState().session.peerAvatar;
}

QString CallPageView::statusText() const
{
    if (talking()) {
        return {};
    }
    const CallSession& s = shownState().session;
    QString key;
    if (s.phase == CallPhase::incoming) {
        key = s.isVideo() ? QStringLiteral("call.incomingVideo")
                          : QStringLiteral("call.incomingVoice");
    } else if (s.caller || s.phase != CallPhase::connecting) {
        // Reached by a caller who is not yet connecting, and by the called side in a phase that is
        // neither incoming nor connecting.
        key = QStringLiteral("call.waitingAnswer");
    } else {
        // Only the called side gets here: for a connecting caller talking() has already returned
        // the empty text.
        key = QStringLiteral("call.connecting");
    }
    return m_i18n.t(key, { { QStringLiteral("name"), displayName() } });
}

QString CallPageView::durationText() const
{
    const qint64 seconds = shownState().session.callTime;
    // Stays empty while the time is still 0, even when talking.
    return talking() && seconds > 0 ? format::formatCallDuration(seconds) : QString();
}

bool CallPageView::microphoneEnabled() const
{
    return shownState().microphoneEnabled;
}

bool CallPageView::cameraEnabled() const
{
    return shownState().cameraEnabled;
}

bool CallPageView::speakerEnabled() const
{
    return shownState().speakerEnabled;
}

bool CallPageView::hasLocalStream() const
{
    return shownState().hasLocalStream;
}

bool CallPageView::hasRemoteStream() const
{
    // A peer that sends no picture shows its avatar, not an empty picture.
    return shownState().hasRemoteStream && shownState().peerVideo;
}

bool CallPageView::remoteBig() const
{
    return shownState().remoteBig;
}

bool CallPageView::inPip() const
{
    return shownState().inPip;
}

bool CallPageView::canShareScreen() const
{
    return shownState().canShareScreen;
}

bool CallPageView::screenSharing() const
{
    return shownState().screenSharing;
}

QString CallPageView::bigStream() const
{
    const CallViewState& v = shownState();
    const QString local = v.hasLocalStream ? QStringLiteral("local") : QString();
    const QString remote = hasRemoteStream() ? QStringLiteral("remote") : QString();
    const QString first = v.remoteBig ? remote : local;
    // Falls back to the other stream when the preferred one is missing: with remoteBig set but
    // only a local picture, the result is "local".
    return first.isEmpty() ? (v.remoteBig ? local : remote) : first;
}

QString CallPageView::smallStream() const
{
    const CallViewState& v = shownState();
    // Starts from what bigStream() settled on, not from remoteBig, so a fallback never shows one
    // picture twice: when "local" stands in for a missing remote, the small one is empty.
    const QString big = bigStream();
    if (big == u"local") {
        return hasRemoteStream() ? QStringLiteral("remote") : QString();
    }
    if (big == u"remote") {
        return v.hasLocalStream ? QStringLiteral("local") : QString();
    }
    return {};
}

void CallPageView::attachVideo(const QString& stream, QObject* object)
{
    QVideoSink* sink = videoSinkOf(object);
    if (stream == u"local") {
        m_localSink = sink;
        pictureEngine().setLocalVideoSink(sink);
    } else if (stream == u"remote") {
        m_remoteSink = sink;
        pictureEngine().setRemoteVideoSink(sink);
    } else {
        return;
    }
    log::line(QStringLiteral("[通话] 画面绑流：") + stream + QStringLiteral(" 画面轨=[")
        + (sink ? stream + QStringLiteral("-video") : QString()) + QStringLiteral("]"));
}

void CallPageView::detachVideo(const QString& stream, QObject* object)
{
    QVideoSink* sink = videoSinkOf(object);
    // Only the sink still in use may be taken back. If a new view attached its sink before the old
    // view detached, the old view's call must not blank the new one.
    if (stream == u"local" && m_localSink == sink) {
        m_localSink = nullptr;
        pictureEngine().setLocalVideoSink(nullptr);
    } else if (stream == u"remote" && m_remoteSink == sink) {
        m_remoteSink = nullptr;
        pictureEngine().setRemoteVideoSink(nullptr);
    }
}

void CallPageView::releaseVideo(CallMediaEngine& engine)
{
    // The engine is an argument because pictureEngine() is pure virtual here and can't reach a
    // subclass that is already destroyed.
    if (m_localSink) {
        m_localSink = nullptr;
        engine.setLocalVideoSink(nullptr);
    }
    if (m_remoteSink) {
        m_remoteSink = nullptr;
        engine.setRemoteVideoSink(nullptr);
    }
}

} // namespace vt
