/*
 * Runs the call window's half of a call that is split over two windows. Commands come in through
 * answer(), which replaces the shown state, stores the token and ICE list, or passes media
 * commands to the engine. Engine callbacks and button presses go the other way through send(),
 * stamped with the current token. start() sets the window up and installs the channel handler
 * before it reports ready. The window closes either from its own button or on the main window's
 * bye, and m_closing keeps bye from closing it once the button has begun to.
 */
#include "features/call/desktop_call_window.h"

#include "core/channel/channel_errors.h"
#include "core/channel/messenger.h"
#include "core/channel/method_channel.h"
#include "core/platform/desktop_window_native.h"
#include "core/platform/multi_window.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/outside_text.h"
#include "core/util/spawn.h"
#include "data/media/call_media_engine.h"
#include "domain/call/call_window_protocol.h"

#include <QCoroSignal>

namespace vt {

// Whichever ends first: closing the engine or its time limit.
class CallWindowCloseRace : public QObject {
    Q_OBJECT
public:
    // The first caller decides the outcome and later calls are ignored. If the timer fires at 3000
    // ms and the engine finishes closing afterwards, the timeout text stays as the error.
    void finish(QString error = {})
    {
        if (m_done) {
            return;
        }
        // Flag and error are stored before the signal, because a coroutine resumed by done() reads
        // error() straight away.
        m_done = true;
        m_error = std::move(error);
        Q_EMIT done();
    }
    [[nodiscard]] bool isDone() const { return m_done; }
    [[nodiscard]] const QString& error() const { return m_error; }

Q_SIGNALS:
    void done();

private:
    bool m_done = false;
    QString m_error;
};

namespace {

const QString kWindowTag = QStringLiteral("[通话窗口]");

MethodResult ok()
{
    return MethodResult::success(QVariantMap { { QStringLiteral("ok"), true } });
}

// Accepts only a real boolean. A missing key, the number 1 and the string "true" all count as
// false.
bool isTrue(const QVariant& v)
{
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// The channel handler's entry point. Window and call are taken by value so that they live in the
// coroutine frame, and a call that arrives after the window object is gone is answered as not
// implemented.
QCoro::Task<MethodResult> answerOf(QPointer<DesktopCallWindow> window, MethodCall call)
{
    if (!window) {
        co_return MethodResult::notImplemented();
    }
    MethodResult result = co_await window->answer(std::move(call));
    co_return result;
}

// Takes what it needs as parameters and never touches DesktopCallWindow, so it can finish after
// that object is destroyed. With no engine it settles the race without suspending.
QCoro::Task<> closeEngine(
    QPointer<CallMediaEngine> engine, std::shared_ptr<CallWindowCloseRace> race)
{
    try {
        if (engine) {
            co_await engine->close();
        }
        race->finish();
    } catch (...) {
        // An exception must settle the race too, otherwise the closing window would sit out the
        // whole time limit.
        race->finish(callMediaErrorText(std::current_exception()));
    }
}

} // namespace

DesktopCallWindow::DesktopCallWindow(
    DesktopWindowArgs args, DesktopCallWindowServices services, QObject* parent)
    : QObject(parent)
    , m_args(std::move(args))
    , m_s(std::move(services))
    , m_ice(QJsonArray::fromVariantList(m_args.ice))
{
    // Built from the launch arguments, this gives the page something to show until the first
    // "state" call replaces it.
    m_state = initialState();
}

DesktopCallWindow::~DesktopCallWindow()
{
    if (m_engine) {
        CallMediaEngine* engine = m_engine.release();
        // Null owner: the window is going; the released engine closes on its own.
        spawn(
            nullptr,
            [](std::unique_ptr<CallMediaEngine> engine) -> QCoro::Task<> {
                // The engine travels as a parameter because the coroutine frame keeps parameters
                // until close() has finished. A capture would die with the temporary lambda.
                co_await engine->close();
            }(std::unique_ptr<CallMediaEngine>(engine)),
            kWindowTag);
    }
}

CallViewState DesktopCallWindow::initialState() const
{
    CallViewState state;
    // Outgoing or incoming follows from who started the call: a caller with video starts as
    // outgoing with type 1, a called party without video as incoming with type 0.
    state.session.phase = m_args.caller ? CallPhase::outgoing : CallPhase::incoming;
    state.session.peerId = m_args.id;
    state.session.peerName = outside::shownName(m_args.title);
    state.session.peerAvatar = m_args.avatar;
    state.session.type = m_args.video ? 1 : 0;
    state.session.caller = m_args.caller;
    return state;
}

CallMediaEngine& DesktopCallWindow::engine()
{
    if (!m_engine) {
        QPointer<DesktopCallWindow> self(this);
        // The engine gets a reader instead of a copy of the list, so servers delivered by a later
        // "setup" are seen the next time it reads. Once the window object is gone the reader
        // yields an empty list.
        m_engine = m_s.makeEngine([self] { return self ? self->m_ice : QJsonArray(); });
        CallMediaEngine* e = m_engine.get();
        e->onLocalStream = [this] {
            report(QStringLiteral("local_stream"));
            Q_EMIT changed();
        };
        e->onRemoteStream = [this] {
            report(QStringLiteral("remote_stream"));
            Q_EMIT changed();
        };
        e->onIceCandidate = [this](const QJsonObject& candidate) {
            // Candidates go out one at a time as they are found, converted to a variant map
            // because the payload is a QVariantMap.
            report(QStringLiteral("ice_candidate"),
                { { QStringLiteral("candidate"), candidate.toVariantMap() } });
        };
        e->onConnected = [this] { report(QStringLiteral("connected")); };
        connect(e, &CallMediaEngine::screenShareEnded, this,
            [this] { report(QStringLiteral("screen_share_ended")); });
        e->onConnectionFailed = [this](const CallMediaException& error) {
            report(QStringLiteral("connection_failed"),
                { { QStringLiteral("error"), error.toString() } });
        };
    }
    return *m_engine;
}

void DesktopCallWindow::start()
{
    // Later calls do nothing, so the window is set up and "ready" reported from here once.
    if (m_started) {
        return;
    }
    m_started = true;
    engine();
    spawn(setUp(), kWindowTag, QStringLiteral("通话窗设置失败"));
}

OwnedTask<> DesktopCallWindow::setUp()
{
    // The window's callbacks and channel may outlive us: they ask whether we are still here.
    QPointer<DesktopCallWindow> self(this);
    m_s.window.onCloseRequested([self] {
        if (self) {
            self->closeRequested();
        }
    });
    const QString name = outside::shownName(m_args.title);
    const QString title = name.isEmpty() ? QStringLiteral("Vantorell") : name;
    co_await m_s.window.setTitle(title);
    const double width = m_args.video ? 600 : 420;
    const double height = m_args.video ? 700 : 620;
    co_await m_s.window.setSize(width, height);
    co_await m_s.window.center();
    co_await m_s.window.show();
    // The handler has to be in place before "ready" goes out, since a main window that replies at
    // once with "setup" or "state" would otherwise find nobody listening. Without a messenger end
    // the window still shows and reports, but cannot receive commands.
    if (m_s.end) {
        m_fromMain = new MethodChannel(callwindow::kWindowChannel, m_s.end, this);
        m_fromMain->setMethodCallHandler(
            [self](MethodCall call) { return answerOf(self, std::move(call)); });
    } else {
        log::line(QStringLiteral("[通话窗口] 主窗口那条线没挂上：没有通道"));
    }
    reportCapabilities();
    report(QStringLiteral("ready"));
    Q_EMIT readied();
}

QCoro::Task<MethodResult> DesktopCallWindow::answer(MethodCall call)
{
    // Arguments that are not a map are read as an empty one, so the branches below fall back to
    // their handling of missing keys.
    const QVariantMap args = call.arguments.typeId() == QMetaType::QVariantMap
        ? call.arguments.toMap()
        : QVariantMap();
    const QString& method = call.method;
    if (method == u"state") {
        const QVariant token = args.value(QStringLiteral("token"));
        // An empty or missing token leaves the known one in place here, while "setup" below also
        // accepts an empty string and can therefore clear it.
        if (token.typeId() == QMetaType::QString && !token.toString().isEmpty()) {
            m_token = token.toString();
        }
        // The new state replaces the old one whole and nothing is merged, so a push has to carry
        // everything the page should show.
        m_state = callViewStateFrom(args);
        Q_EMIT changed();
        co_return ok();
    }
    if (method == u"setup") {
        const QVariant token = args.value(QStringLiteral("token"));
        if (token.typeId() == QMetaType::QString) {
            m_token = token.toString();
        }
        const QVariant ice = args.value(QStringLiteral("iceServers"));
        // A missing list keeps the current servers, but an empty list replaces them.
        if (ice.typeId() == QMetaType::QVariantList) {
            m_ice = QJsonArray::fromVariantList(ice.toList());
        }
        co_return ok();
    }
    if (method == u"media") {
        const QVariant name = args.value(QStringLiteral("method"));
        const QVariant inner = args.value(QStringLiteral("args"));
        const QString command = name.typeId() == QMetaType::QString ? name.toString() : QString();
        const QVariantMap commandArgs
            = inner.typeId() == QMetaType::QVariantMap ? inner.toMap() : QVariantMap();
        // Exceptions are turned into replies so that the main window's waiting call gets an
        // answer. An unknown command becomes "not implemented", and a failed one an error with the
        // code "media" and the exception's text.
        try {
            QVariant result = co_await media(command, commandArgs);
            co_return MethodResult::success(std::move(result));
        } catch (const MissingPluginException&) {
            co_return MethodResult::notImplemented();
        } catch (const CallMediaException& e) {
            co_return MethodResult::error(QStringLiteral("media"), e.toString());
        } catch (const std::exception& e) {
            co_return MethodResult::error(QStringLiteral("media"), QString::fromUtf8(e.what()));
        }
    }
    if (method == u"ping") {
        co_return MethodResult::success(
            QVariantMap { { QStringLiteral("kind"), QStringLiteral("call") },
                { QStringLiteral("title"), m_args.title } });
    }
    if (method == u"bye") {
        // The close runs as a separate task, so the main window gets its answer without waiting
        // for the engine. If the close button was pressed first, that path already does the work.
        if (!m_closing) {
            spawn(onBye(), kWindowTag);
        }
        co_return ok();
    }
    log::line(QStringLiteral("[通话窗口] 通话窗不认识这个调用：") + method);
    co_return MethodResult::notImplemented();
}

QCoro::Task<QVariant> DesktopCallWindow::media(QString method, QVariantMap args)
{
    // A plain task, not an owned one: the main window's call waits for its answer, which
    // still goes back when this window closes meanwhile; only our own updates need us.
    QPointer<DesktopCallWindow> self(this);
    // Builds the engine if none exists yet, so a command may be the first thing that needs it.
    CallMediaEngine& e = engine();
    QPointer<CallMediaEngine> guard(&e);
    const bool video = isTrue(args.value(QStringLiteral("video")));
    const bool enabled = isTrue(args.value(QStringLiteral("enabled")));
    const QString sdp = args.value(QStringLiteral("sdp")).toString();
    if (method == u"open") {
        co_await e.open(video);
        // Capabilities are sent again because those reported during setup described the engine
        // before this command opened it. The check is needed since this object may have been
        // destroyed during the wait.
        if (self) {
            reportCapabilities();
            Q_EMIT changed();
        }
        co_return QVariant();
    }
    if (method == u"createOffer") {
        co_return co_await e.createOffer(video);
    }
    if (method == u"acceptOffer") {
        co_return co_await e.acceptOffer(sdp, video);
    }
    if (method == u"applyAnswer") {
        co_await e.applyAnswer(sdp);
        co_return QVariant();
    }
    if (method == u"addIceCandidate") {
        const QVariant candidate = args.value(QStringLiteral("candidate"));
        // A candidate that is not a map is skipped, and the command still answers as a success.
        if (candidate.typeId() == QMetaType::QVariantMap) {
            QJsonObject entry = QJsonObject::fromVariantMap(candidate.toMap());
            co_await e.addIceCandidate(std::move(entry));
        }
        co_return QVariant();
    }
    if (method == u"setMicrophoneEnabled") {
        e.setMicrophoneEnabled(enabled);
        co_return QVariant();
    }
    if (method == u"setCameraEnabled") {
        e.setCameraEnabled(enabled);
        co_return QVariant();
    }
    if (method == u"toggleCamera") {
        co_await e.toggleCamera();
        co_return QVariant();
    }
    if (method == u"setSpeakerEnabled") {
        co_await e.setSpeakerEnabled(enabled);
        co_return QVariant();
    }
    if (method == u"requestScreenSharePermission") {
        co_return co_await e.requestScreenSharePermission();
    }
    if (method == u"startScreenShare") {
        const QVariant source = args.value(QStringLiteral("sourceId"));
        // Anything but a string, null included, reaches the engine as an empty source id.
        const QString sourceId
            = source.typeId() == QMetaType::QString ? source.toString() : QString();
        const bool withAudio = isTrue(args.value(QStringLiteral("withAudio")));
        const ScreenShareAudioRoute route = co_await e.startScreenShare(sourceId, withAudio);
        if (self) {
            Q_EMIT changed();
        }
        // The audio route the engine settled on goes back by name as the answer to the command.
        co_return screenShareAudioRouteName(route);
    }
    if (method == u"stopScreenShare") {
        co_await e.stopScreenShare();
        if (self) {
            Q_EMIT changed();
        }
        co_return QVariant();
    }
    if (method == u"sampleStats") {
        const CallMediaSample sample = co_await e.sampleStats();
        co_return callSamplePayload(sample);
    }
    if (method == u"close") {
        co_await e.close();
        co_return QVariant();
    }
    log::line(QStringLiteral("[通话窗口] 通话窗不认识这条媒体指令：") + method);
    // answer() catches this type and replies "not implemented", which sets an unknown command
    // apart from one that failed.
    throw MissingPluginException(
        (QStringLiteral("通话窗不认识这条媒体指令：") + method).toStdString());
}

void DesktopCallWindow::send(const QString& method, QVariantMap payload, const QString& kind)
{
    // Stamped before the task starts, so a token that changes later cannot relabel this message.
    // It also overwrites any "token" entry the caller passed.
    payload.insert(QStringLiteral("token"), m_token);
    QPointer<MultiWindow> windows(&m_s.windows);
    // Null owner: a report or an action for the main window is sent whatever becomes of this.
    spawn(
        nullptr,
        [](QPointer<MultiWindow> windows, QString method, QVariantMap payload,
            QString kind) -> QCoro::Task<> {
            // A failed delivery ends in the log: callers are not told and nothing is sent again.
            // The text differs for actions and reports so that the log shows which kind was lost.
            try {
                if (!windows) {
                    throw MissingPluginException("no multi-window component");
                }
                const QString channel = callwindow::kEventsChannel;
                co_await windows->invokeMethod(callwindow::kMainWindowId, channel, method, payload);
            } catch (const std::exception& e) {
                const QString what = method == u"action"
                    ? QStringLiteral("[通话窗口] 动作 %1 没送到：")
                    : QStringLiteral("[通话窗口] 报 %1 没送到：");
                log::line(what.arg(kind) + QString::fromUtf8(e.what()));
            }
        }(windows, method, std::move(payload), kind),
        kWindowTag);
}

void DesktopCallWindow::report(const QString& event, QVariantMap entries)
{
    // Every report shares the method "media_event" and is told apart by this entry. For example,
    // report("connected") sends a map holding only the event name and the token.
    entries.insert(QStringLiteral("event"), event);
    send(QStringLiteral("media_event"), std::move(entries), event);
}

void DesktopCallWindow::reportCapabilities()
{
    CallMediaEngine& e = engine();
    QVariantList description;
    for (const QString& line : e.iceServersDescription()) {
        description << line;
    }
    report(QStringLiteral("capabilities"),
        { { QStringLiteral("supportsScreenShare"), e.supportsScreenShare() },
            { QStringLiteral("hasLocalVideo"), e.hasLocalVideo() },
            { QStringLiteral("iceServersDescription"), description } });
}

void DesktopCallWindow::action(const QString& action, const QVariantMap& entries)
{
    QVariantMap payload = entries;
    // The counterpart of report() for buttons: the name goes in beside the caller's own entries,
    // under the method "action".
    payload.insert(QStringLiteral("action"), action);
    send(QStringLiteral("action"), std::move(payload), action);
}

void DesktopCallWindow::shareScreen(const QString& sourceId, bool withAudio)
{
    // An empty id is sent as a null value, so the receiver can tell a request to stop from a
    // chosen source.
    action(QStringLiteral("screenShare"),
        { { QStringLiteral("sourceId"), sourceId.isEmpty() ? QVariant() : QVariant(sourceId) },
            { QStringLiteral("withAudio"), withAudio } });
}

void DesktopCallWindow::closeRequested()
{
    if (m_closing) {
        return;
    }
    // Set before anything else, so a second press returns above and a bye that arrives during the
    // close leaves the window to this path.
    m_closing = true;
    // The hangup leaves before the engine starts closing, so the main window need not wait for a
    // slow engine to hear of it.
    action(QStringLiteral("hangup"));
    spawn(closeFromButton(), kWindowTag);
}

OwnedTask<> DesktopCallWindow::closeFromButton()
{
    // Deletion is deferred because the last reference may be dropped by code running inside
    // done(), and a QObject must not be deleted directly while it is emitting.
    auto race = std::shared_ptr<CallWindowCloseRace>(
        new CallWindowCloseRace, [](CallWindowCloseRace* r) { r->deleteLater(); });
    m_s.clock.singleShot(kCloseLimitMs, race.get(),
        [r = race.get()] { r->finish(QStringLiteral("%1 ms 内没关完").arg(kCloseLimitMs)); });
    // Null owner: it settles the race whatever goes first, so the close never waits forever.
    spawn(nullptr, closeEngine(QPointer<CallMediaEngine>(m_engine.get()), race), kWindowTag);
    // The engine may have closed, or been absent, before this line. Then done() has already fired
    // with nobody listening, and waiting for it now would never end.
    if (!race->isDone()) {
        co_await qCoro(race.get(), &CallWindowCloseRace::done);
    }
    if (!race->error().isEmpty()) {
        log::line(
            QStringLiteral("[通话窗口] ✕ 收摊时放媒体没放干净（照样关窗）：") + race->error());
    }
    // Reached after a clean close, a failed one or the time limit alike, so a stuck engine delays
    // the window by about three seconds at most.
    co_await m_s.window.close();
}

OwnedTask<> DesktopCallWindow::onBye()
{
    if (m_engine) {
        co_await m_engine->close();
    }
    // Checked again after the wait: if the close button was pressed meanwhile, closeFromButton()
    // closes the window.
    if (!m_closing) {
        co_await m_s.window.close();
    }
}

void DesktopCallWindow::togglePip()
{
    spawn(setPip(!m_pip), kWindowTag);
}

OwnedTask<> DesktopCallWindow::setPip(bool on)
{
    const bool changed = co_await m_s.window.setPip(on, kPipWidth, kPipHeight);
    // m_pip follows the window, not the wish. When the switch is refused it keeps its value and no
    // signal goes out, so the page goes on showing the real mode.
    if (changed) {
        m_pip = on;
        Q_EMIT pipChanged();
    } else {
        log::line(QStringLiteral("[通话窗口] 画中画这台机器上没做成（保持原样）"));
    }
}

} // namespace vt

#include "desktop_call_window.moc"
