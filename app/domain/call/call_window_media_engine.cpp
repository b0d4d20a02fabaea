/*
 * Carries the media commands of a call to the call window and feeds the window's events back
 * through the engine's callbacks. Commands pass through deliver, whose empty reply means that the
 * operation is to run on the in-process engine made by useFallback. m_fellBack is the switch they
 * share: once set, deliver leaves the window alone until open clears it for the next call.
 * sampleStats and close use the transport directly, so a failure there does not start the
 * in-process engine.
 */
#include "domain/call/call_window_media_engine.h"

#include "core/util/log.h"
#include "core/util/spawn.h"
#include "domain/call/call_window_protocol.h"
#include "domain/call/call_window_transport.h"

namespace vt {

namespace {

const QString kProxyTag = QStringLiteral("[通话窗口]");

} // namespace

// Compares the reply with the names screenShareAudioRouteName gives. A route missing from this
// list would be read as off even when the window names it correctly.
ScreenShareAudioRoute callWindowAudioRouteOf(const QVariant& reply)
{
    if (reply.typeId() == QMetaType::QString) {
        for (ScreenShareAudioRoute route :
            { ScreenShareAudioRoute::off, ScreenShareAudioRoute::separate,
                ScreenShareAudioRoute::microphone, ScreenShareAudioRoute::unavailable }) {
            if (screenShareAudioRouteName(route) == reply.toString()) {
                return route;
            }
        }
    }
    return ScreenShareAudioRoute::off;
}

CallWindowMediaEngine::CallWindowMediaEngine(
    CallWindowTransport& transport, Fallback fallback, QObject* parent)
    : CallMediaEngine(parent)
    , m_transport(transport)
    , m_fallback(std::move(fallback))
{
}

CallWindowMediaEngine::~CallWindowMediaEngine() = default;

// Creates the in-process engine on first use and keeps it for later calls. The factory must return
// an engine, since the result is used at once.
CallMediaEngine& CallWindowMediaEngine::useFallback()
{
    if (!m_engine) {
        m_engine = m_fallback();
        CallMediaEngine* engine = m_engine.get();
        // Each forwarder looks at our own callback when it fires, so a handler set or replaced
        // after the engine was made still takes effect.
        engine->onLocalStream = [this] {
            if (onLocalStream) {
                onLocalStream();
            }
        };
        engine->onRemoteStream = [this] {
            if (onRemoteStream) {
                onRemoteStream();
            }
        };
        engine->onIceCandidate = [this](const QJsonObject& candidate) {
            if (onIceCandidate) {
                onIceCandidate(candidate);
            }
        };
        engine->onConnected = [this] {
            if (onConnected) {
                onConnected();
            }
        };
        engine->onConnectionFailed = [this](const CallMediaException& error) {
            if (onConnectionFailed) {
                onConnectionFailed(error);
            }
        };
        connect(
            engine, &CallMediaEngine::screenShareEnded, this, &CallMediaEngine::screenShareEnded);
        // The sinks may have been set before this engine existed, so the remembered ones are
        // handed over now.
        engine->setLocalVideoSink(m_localSink);
        engine->setRemoteVideoSink(m_remoteSink);
    }
    return *m_engine;
}

void CallWindowMediaEngine::reportWindowLost(const QString& method)
{
    log::line(QStringLiteral("[通话窗口] 那颗窗已经被关掉了（%1）：这一通按结束收尾").arg(method));
    // The call ends; it is not carried on here, so no page is shown for it.
    m_fellBack = true;
    // Plain: the window is told to go also when this engine went meanwhile.
    spawn(this, m_transport.closeWindow(), kProxyTag);
    if (onWindowLost) {
        onWindowLost();
    }
}

void CallWindowMediaEngine::fallBack()
{
    const bool was = m_fellBack;
    m_fellBack = true;
    // Plain: the window is told to go also when this engine went meanwhile.
    spawn(this, m_transport.closeWindow(), kProxyTag);
    // Several commands can be in flight and fail one after the other; only the first failure
    // announces the change.
    if (!was) {
        Q_EMIT fellBackChanged();
    }
}

// Ends in one of three ways: a reply from the window, nullopt when the caller must run the
// operation in-process, or a rethrown failure that must not lead to the fallback. An invalid
// QVariant from the window is still a reply, so callers test the optional and not the value.
QCoro::Task<std::optional<QVariant>> CallWindowMediaEngine::deliver(
    QString method, QVariantMap args)
{
    if (m_fellBack) {
        co_return std::nullopt;
    }
    // Plain tasks, here and in the engine's calls below: the call waits on each and gets the
    // window's answer, the fallback's, or a failure or default it can read, also when this
    // engine went meanwhile; the guards mark what only a living engine does.
    QPointer<CallWindowMediaEngine> self(this);
    std::exception_ptr failure;
    try {
        QVariant reply = co_await m_transport.invokeMedia(method, args);
        co_return reply;
    } catch (...) {
        failure = std::current_exception();
    }
    // With the engine gone there is no state to update and no fallback to start; the caller just
    // gets the failure.
    if (!self) {
        std::rethrow_exception(failure);
    }
    bool lost = false;
    bool unreachable = false;
    // Rethrown to sort it by type. CallWindowCallEnded needs its own handler ahead of
    // std::exception: it is a CallMediaException, which isCallWindowUnreachable answers with true,
    // so a late command would otherwise start the in-process engine for a call that is over.
    try {
        std::rethrow_exception(failure);
    } catch (const CallWindowLost&) {
        lost = true;
    } catch (const CallWindowCallEnded&) {
        // A late command of an ended call: nothing to carry on in-process.
    } catch (const std::exception& e) {
        unreachable = isCallWindowUnreachable(e);
    } catch (...) {
    }
    // A lost window ends the call, so the failure goes on to the caller instead of an empty reply,
    // which would make it run the command in-process.
    if (lost) {
        reportWindowLost(method);
        std::rethrow_exception(failure);
    }
    if (!unreachable) {
        std::rethrow_exception(failure);
    }
    log::line(QStringLiteral("[通话窗口] 媒体指令 %1 失败，退回主窗口里的引擎：").arg(method)
        + callMediaErrorText(failure));
    fallBack();
    co_return std::nullopt;
}

QCoro::Task<> CallWindowMediaEngine::open(bool video)
{
    // Every call starts on the window path.
    m_fellBack = false;
    // The stream flags belong to one call and are cleared here, not in close. An in-process engine
    // left from an earlier call stays and is used again if this one falls back.
    m_localStream = false;
    m_remoteStream = false;
    m_transport.beginCall();
    QPointer<CallWindowMediaEngine> self(this);
    const QString method = QStringLiteral("open");
    const QVariantMap args = { { QStringLiteral("video"), video } };
    const std::optional<QVariant> reply = co_await deliver(method, args);
    // deliver may have emitted fellBackChanged before returning, and the engine can go while we
    // wait, so the guard is asked before any member is used.
    if (!reply && self) {
        co_await useFallback().open(video);
    }
}

QCoro::Task<QString> CallWindowMediaEngine::createOffer(bool video)
{
    QPointer<CallWindowMediaEngine> self(this);
    const QString method = QStringLiteral("createOffer");
    const QVariantMap args = { { QStringLiteral("video"), video } };
    const std::optional<QVariant> reply = co_await deliver(method, args);
    if (reply) {
        co_return reply->toString();
    }
    // No engine is left to make an offer; the caller gets an empty description.
    if (!self) {
        co_return QString();
    }
    co_return co_await useFallback().createOffer(video);
}

QCoro::Task<QString> CallWindowMediaEngine::acceptOffer(QString sdp, bool video)
{
    QPointer<CallWindowMediaEngine> self(this);
    const QString method = QStringLiteral("acceptOffer");
    const QVariantMap args = { { QStringLiteral("sdp"), sdp }, { QStringLiteral("video"), video } };
    const std::optional<QVariant> reply = co_await deliver(method, args);
    if (reply) {
        co_return reply->toString();
    }
    if (!self) {
        co_return QString();
    }
    co_return co_await useFallback().acceptOffer(sdp, video);
}

QCoro::Task<> CallWindowMediaEngine::applyAnswer(QString sdp)
{
    QPointer<CallWindowMediaEngine> self(this);
    const QString method = QStringLiteral("applyAnswer");
    const QVariantMap args = { { QStringLiteral("sdp"), sdp } };
    const std::optional<QVariant> reply = co_await deliver(method, args);
    if (!reply && self) {
        co_await useFallback().applyAnswer(sdp);
    }
}

QCoro::Task<> CallWindowMediaEngine::addIceCandidate(QJsonObject candidate)
{
    QPointer<CallWindowMediaEngine> self(this);
    const QString method = QStringLiteral("addIceCandidate");
    // The window gets the candidate as a variant map, the in-process engine below gets the JSON
    // object as it came. handleEvent converts the other way for the window's candidates.
    const QVariantMap args = { { QStringLiteral("candidate"), candidate.toVariantMap() } };
    const std::optional<QVariant> reply = co_await deliver(method, args);
    if (!reply && self) {
        co_await useFallback().addIceCandidate(candidate);
    }
}

// Sends a switch without making the caller wait. The setters return nothing, so a failure can only
// be logged here.
void CallWindowMediaEngine::fire(const QString& method, bool enabled)
{
    // The lambda captures nothing: a coroutine copies its parameters into its frame, while
    // captures would go with the temporary lambda at the first suspension.
    spawn(
        [](CallWindowMediaEngine* self, QString method, bool enabled) -> OwnedTask<> {
            try {
                const QVariantMap args { { QStringLiteral("enabled"), enabled } };
                const std::optional<QVariant> reply = co_await self->deliver(method, args);
                if (!reply) {
                    CallMediaEngine& engine = self->useFallback();
                    // Any other method name counts as the camera, so a third switch sent through
                    // fire needs a branch of its own.
                    if (method == u"setMicrophoneEnabled") {
                        engine.setMicrophoneEnabled(enabled);
                    } else {
                        engine.setCameraEnabled(enabled);
                    }
                }
            } catch (...) {
                log::line(QStringLiteral("[通话窗口] %1 没送到：").arg(method)
                    + callMediaErrorText(std::current_exception()));
            }
        }(this, method, enabled),
        kProxyTag);
}

void CallWindowMediaEngine::setMicrophoneEnabled(bool enabled)
{
    fire(QStringLiteral("setMicrophoneEnabled"), enabled);
}

void CallWindowMediaEngine::setCameraEnabled(bool enabled)
{
    fire(QStringLiteral("setCameraEnabled"), enabled);
}

QCoro::Task<> CallWindowMediaEngine::toggleCamera()
{
    QPointer<CallWindowMediaEngine> self(this);
    const QString method = QStringLiteral("toggleCamera");
    const QVariantMap args = QVariantMap();
    const std::optional<QVariant> reply = co_await deliver(method, args);
    if (!reply && self) {
        co_await useFallback().toggleCamera();
    }
}

QCoro::Task<> CallWindowMediaEngine::setSpeakerEnabled(bool enabled)
{
    QPointer<CallWindowMediaEngine> self(this);
    const QString method = QStringLiteral("setSpeakerEnabled");
    const QVariantMap args = { { QStringLiteral("enabled"), enabled } };
    const std::optional<QVariant> reply = co_await deliver(method, args);
    if (!reply && self) {
        co_await useFallback().setSpeakerEnabled(enabled);
    }
}

QCoro::Task<bool> CallWindowMediaEngine::requestScreenSharePermission()
{
    QPointer<CallWindowMediaEngine> self(this);
    const QString method = QStringLiteral("requestScreenSharePermission");
    const QVariantMap args = QVariantMap();
    const std::optional<QVariant> reply = co_await deliver(method, args);
    if (reply) {
        // Only a real boolean true grants it; a reply of another type counts as a refusal.
        co_return reply->typeId() == QMetaType::Bool && reply->toBool();
    }
    if (!self) {
        co_return false;
    }
    co_return co_await useFallback().requestScreenSharePermission();
}

QCoro::Task<ScreenShareAudioRoute> CallWindowMediaEngine::startScreenShare(
    QString sourceId, bool withAudio)
{
    QPointer<CallWindowMediaEngine> self(this);
    const QString method = QStringLiteral("startScreenShare");
    // A null id travels as an invalid variant, so it stays distinct from an empty but non-null id,
    // which is sent as text.
    const QVariantMap args
        = { { QStringLiteral("sourceId"), sourceId.isNull() ? QVariant() : QVariant(sourceId) },
              { QStringLiteral("withAudio"), withAudio } };
    const std::optional<QVariant> reply = co_await deliver(method, args);
    if (reply) {
        co_return callWindowAudioRouteOf(*reply);
    }
    if (!self) {
        co_return ScreenShareAudioRoute::off;
    }
    co_return co_await useFallback().startScreenShare(sourceId, withAudio);
}

QCoro::Task<> CallWindowMediaEngine::stopScreenShare()
{
    QPointer<CallWindowMediaEngine> self(this);
    const QString method = QStringLiteral("stopScreenShare");
    const QVariantMap args = QVariantMap();
    const std::optional<QVariant> reply = co_await deliver(method, args);
    if (!reply && self) {
        co_await useFallback().stopScreenShare();
    }
}

// Goes round deliver because a missed sample is no reason to move the call in-process: apart from
// a lost window, a failure only yields an empty sample.
QCoro::Task<CallMediaSample> CallWindowMediaEngine::sampleStats()
{
    if (m_fellBack && m_engine) {
        co_return co_await m_engine->sampleStats();
    }
    QPointer<CallWindowMediaEngine> self(this);
    std::exception_ptr failure;
    try {
        const QString method = QStringLiteral("sampleStats");
        const QVariantMap none;
        const QVariant reply = co_await m_transport.invokeMedia(method, none);
        if (reply.typeId() == QMetaType::QVariantMap) {
            co_return callSampleFrom(reply.toMap());
        }
        co_return CallMediaSample();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const CallWindowLost&) {
        if (self) {
            reportWindowLost(QStringLiteral("sampleStats"));
        }
    } catch (...) {
    }
    // The engine may be gone by now, so nothing from here on touches a member.
    log::line(QStringLiteral("[通话窗口] 取统计失败（当空采样）：") + callMediaErrorText(failure));
    co_return CallMediaSample();
}

// Closes whichever side carries the call. After a fallback with no engine made yet there is
// nothing to close. On the window path a failure is logged and swallowed, so the caller's clean-up
// goes on.
QCoro::Task<> CallWindowMediaEngine::close()
{
    if (m_fellBack) {
        if (m_engine) {
            co_await m_engine->close();
        }
        co_return;
    }
    try {
        const QString method = QStringLiteral("close");
        const QVariantMap none;
        co_await m_transport.invokeMedia(method, none);
    } catch (...) {
        log::line(QStringLiteral("[通话窗口] 关媒体没送到（窗口那边可能已经关了）：")
            + callMediaErrorText(std::current_exception()));
    }
}

// The window's own answer is false until its "capabilities" event arrives.
bool CallWindowMediaEngine::supportsScreenShare() const
{
    if (m_fellBack && m_engine) {
        return m_engine->supportsScreenShare();
    }
    return m_supportsScreenShare;
}

// After a fallback the in-process engine's list counts, or the window's last report while no
// engine exists. Otherwise the window's report comes first, and an engine kept from an earlier
// call serves only while that report is empty.
QStringList CallWindowMediaEngine::iceServersDescription() const
{
    if (m_fellBack) {
        return m_engine ? m_engine->iceServersDescription() : m_iceDescription;
    }
    if (!m_iceDescription.isEmpty()) {
        return m_iceDescription;
    }
    return m_engine ? m_engine->iceServersDescription() : QStringList();
}

// The flag is set by the window's "local_stream" event and cleared by open; once an in-process
// engine carries the call, its own answer replaces the flag.
bool CallWindowMediaEngine::hasLocalStream() const
{
    if (m_fellBack && m_engine) {
        return m_engine->hasLocalStream();
    }
    return m_localStream;
}

bool CallWindowMediaEngine::hasRemoteStream() const
{
    if (m_fellBack && m_engine) {
        return m_engine->hasRemoteStream();
    }
    return m_remoteStream;
}

// Remembered even without an engine, for useFallback to pass on. The sink is not owned, so it must
// be detached with a null before it is destroyed.
void CallWindowMediaEngine::setLocalVideoSink(QVideoSink* sink)
{
    m_localSink = sink;
    if (m_engine) {
        m_engine->setLocalVideoSink(sink);
    }
}

void CallWindowMediaEngine::setRemoteVideoSink(QVideoSink* sink)
{
    m_remoteSink = sink;
    if (m_engine) {
        m_engine->setRemoteVideoSink(sink);
    }
}

void CallWindowMediaEngine::handleEvent(const QString& event, const QVariantMap& payload)
{
    if (event == u"local_stream") {
        // Set before the callback, so a handler that asks hasLocalStream already sees true.
        m_localStream = true;
        if (onLocalStream) {
            onLocalStream();
        }
    } else if (event == u"remote_stream") {
        m_remoteStream = true;
        if (onRemoteStream) {
            onRemoteStream();
        }
    } else if (event == u"ice_candidate") {
        const QVariant candidate = payload.value(QStringLiteral("candidate"));
        // A candidate that is not a map is dropped without a word.
        if (candidate.typeId() == QMetaType::QVariantMap && onIceCandidate) {
            onIceCandidate(QJsonObject::fromVariantMap(candidate.toMap()));
        }
    } else if (event == u"connected") {
        if (onConnected) {
            onConnected();
        }
    } else if (event == u"connection_failed") {
        const QVariant error = payload.value(QStringLiteral("error"));
        // A missing, empty or non-text error gets a default text, so the handler is given a
        // readable reason.
        const QString text = error.typeId() == QMetaType::QString && !error.toString().isEmpty()
            ? error.toString()
            : QStringLiteral("通话窗报告连接失败");
        if (onConnectionFailed) {
            onConnectionFailed(CallMediaException(text));
        }
    } else if (event == u"screen_share_ended") {
        Q_EMIT screenShareEnded();
    } else if (event == u"capabilities") {
        // A missing or mistyped flag reads as false, so each "capabilities" event must carry both
        // flags or it switches one off. The server description differs: without a list in the
        // payload the earlier one stays.
        const auto flag = [&payload](const char* key) {
            const QVariant v = payload.value(QString::fromLatin1(key));
            return v.typeId() == QMetaType::Bool && v.toBool();
        };
        m_supportsScreenShare = flag("supportsScreenShare");
        m_hasLocalVideo = flag("hasLocalVideo");
        const QVariant description = payload.value(QStringLiteral("iceServersDescription"));
        // The list may arrive as either variant type; toList reads both.
        if (description.typeId() == QMetaType::QVariantList
            || description.typeId() == QMetaType::QStringList) {
            QStringList entries;
            for (const QVariant& entry : description.toList()) {
                entries << entry.toString();
            }
            m_iceDescription = entries;
        }
    } else {
        log::line(QStringLiteral("[通话窗口] 不认识的事件：") + event);
    }
}

} // namespace vt
