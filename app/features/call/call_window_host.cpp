/*
 * Shows the current call in a separate call window, or as a page of the main window when the
 * engine is no CallWindowMediaEngine or has fallen back. Each viewStateChanged runs sync(), which
 * plans the window once per call, pushes the state and keeps the route in step. plan() gathers the
 * ICE servers and hands the transport a spec with a token; what the window reports comes back
 * through the listener and, except for "ready", counts only with that token. m_planKey and m_token
 * stand for the current call, and clearing them also drops a plan still waiting.
 */
#include "features/call/call_window_host.h"

#include "core/router/router.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "domain/call/call_controller.h"
#include "domain/call/call_window_media_engine.h"
#include "domain/call/call_window_transport.h"
#include "domain/call/one_to_one_call_controller.h"

#include <QUuid>

#include <algorithm>

namespace vt {

namespace {

const QString kHostTag = QStringLiteral("[通话窗口]");

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// One call's identity: peer, video, direction and type.
QString planKeyOf(const CallSession& s)
{
    // A video call (type 1) received from peer "p1" gives "p1|true|false|1".
    return s.peerId + QLatin1Char('|') + flag(s.type == 1) + QLatin1Char('|') + flag(s.caller)
        + QLatin1Char('|') + QString::number(s.type);
}

} // namespace

CallWindowHost::CallWindowHost(CallWindowHostServices services, QObject* parent)
    : QObject(parent)
    , m_s(std::move(services))
{
    // Null for any other engine: then no listener is made, and sync() shows calls as a page.
    m_windowEngine = qobject_cast<CallWindowMediaEngine*>(&m_s.engine);
    if (m_windowEngine) {
        // A call that went over to the main window shows its page at once.
        connect(
            m_windowEngine, &CallWindowMediaEngine::fellBackChanged, this, &CallWindowHost::sync);
        m_windowEngine->onWindowLost = [self = QPointer<CallWindowHost>(this)] {
            if (self) {
                self->onWindowLost();
            }
        };
        QPointer<CallWindowHost> self(this);
        CallWindowSink sink {
            [self](const QString& event, const QVariantMap& payload) {
                if (self) {
                    self->onWindowEvent(event, payload);
                }
            },
            [self](const QString& action, const QVariantMap& payload) {
                if (self) {
                    self->onWindowAction(action, payload);
                }
            },
        };
        m_listener = std::make_unique<CallWindowListener>(m_s.end, std::move(sink));
        spawn(
            [](CallWindowListener* listener) -> OwnedTask<> {
                try {
                    co_await listener->attach();
                } catch (const std::exception& e) {
                    log::line(QStringLiteral("[通话窗口] 接窗口那条线失败：")
                        + QString::fromUtf8(e.what()));
                }
            }(m_listener.get()),
            kHostTag);
    }
    connect(&m_s.calls, &CallController::viewStateChanged, this, &CallWindowHost::sync);
    // A call already active when the host is built has sent its signal before the connect, so it
    // is picked up here.
    sync();
}

CallWindowHost::~CallWindowHost()
{
    if (m_windowEngine) {
        m_windowEngine->onWindowLost = nullptr;
    }
    if (m_listener) {
        // Null owner: the host is going, and the unhooking is nobody's once it has.
        spawn(nullptr, m_listener->detach(), kHostTag);
    }
}

void CallWindowHost::sync()
{
    const bool active = m_s.calls.viewState().isActive();
    if (active) {
        // The order matters: planning sets the key and token of a new call, and pushState() sends
        // nothing until m_windowActive is set.
        planIfNeeded();
        m_windowActive = true;
        pushState();
        if (m_windowEngine && !m_windowEngine->fellBack()) {
            return; // the call window shows the call
        }
    } else if (m_windowActive) {
        // After a fallback both ends are due: the window is closed here and the page is popped
        // below.
        m_windowActive = false;
        closeWindow();
    }
    // m_routePushed stays set until the call is over, so the page is pushed once per call, however
    // often the state changes.
    if (active && !m_routePushed) {
        m_routePushed = true;
        m_s.router.push(kRoute);
    } else if (!active && m_routePushed) {
        m_routePushed = false;
        popRoute();
    }
}

void CallWindowHost::popRoute()
{
    // The call page goes, with any page opened over it during the call.
    const QList<RoutePage>& pages = m_s.router.pages();
    // When the call page has already left the stack nothing is popped, otherwise unrelated pages
    // would go. With home, call and a profile page on top, the loop pops the profile, then the
    // call page, and stops at home.
    const bool inStack = std::any_of(
        pages.begin() + 1, pages.end(), [](const RoutePage& p) { return p.match.path == kRoute; });
    while (inStack && m_s.router.canPop()) {
        const bool wasCallPage = m_s.router.path() == kRoute;
        m_s.router.pop();
        if (wasCallPage) {
            break;
        }
    }
}

void CallWindowHost::closeWindow()
{
    // With the key cleared, a second call to the same peer is planned anew; with the token
    // cleared, late messages from the old window no longer match.
    m_plannedSpec.reset();
    m_planKey.clear();
    m_token.clear();
    if (m_s.transport) {
        // Plain: the window is told to go also when the host went meanwhile.
        spawn(this, m_s.transport->closeWindow(), kHostTag);
    }
}

void CallWindowHost::planIfNeeded()
{
    if (!m_s.transport) {
        return;
    }
    const QString key = planKeyOf(m_s.calls.session());
    // State changes within one call give the same key, so the window keeps its plan and token.
    if (key == m_planKey) {
        return;
    }
    // Both are set before plan() starts, because it compares its own copies with them to see
    // whether it is still current.
    m_planKey = key;
    m_token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    spawn(plan(key, m_token), kHostTag);
}

OwnedTask<> CallWindowHost::plan(QString key, QString token)
{
    QJsonArray ice;
    bool haveBase = false;
    try {
        const QJsonArray base = m_s.baseIce ? m_s.baseIce() : QJsonArray();
        // The base list is stored before the wait, so a failure while fetching the TURN servers
        // still leaves it usable. A failure in baseIce itself leaves the list empty, and the call
        // is planned all the same.
        ice = base;
        haveBase = true;
        if (m_s.turnIce) {
            const QJsonArray turn = co_await m_s.turnIce();
            for (const QJsonValue& server : turn) {
                ice.append(server);
            }
        }
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[通话窗口] 算 ICE 列表失败（先用只有 STUN 的那份）：")
            + QString::fromUtf8(e.what()));
        if (!haveBase) {
            ice = QJsonArray();
        }
    }
    // A plan that a newer or ended call overtook is dropped.
    if (m_planKey != key || m_token != token || !m_s.transport) {
        co_return;
    }
    // Read only after the wait, so the spec carries the name and avatar as they are now.
    const CallSession& s = m_s.calls.session();
    CallWindowSpec window;
    window.peerId = s.peerId;
    window.peerName = s.peerName;
    window.peerAvatar = s.peerAvatar;
    window.video = s.type == 1;
    window.isCaller = s.caller;
    window.iceServers = ice;
    window.token = token;
    m_plannedSpec = window;
    m_s.transport->plan(window);
    Q_EMIT planned();
}

void CallWindowHost::pushState()
{
    if (!m_s.transport || !m_windowActive) {
        return;
    }
    // Plain: the transport's push never fails and touches no host.
    spawn(this, m_s.transport->pushState(callStatePayload(m_s.calls.viewState())), kHostTag);
}

bool CallWindowHost::ofThisCall(const QVariantMap& payload) const
{
    const QVariant token = payload.value(QStringLiteral("token"));
    // Between calls m_token is empty and nothing matches. The type test keeps other values from
    // being converted to text that might match.
    return !m_token.isEmpty() && token.typeId() == QMetaType::QString
        && token.toString() == m_token;
}

void CallWindowHost::onWindowEvent(const QString& event, const QVariantMap& payload)
{
    // "ready" comes before the window knows its call; it only makes the current window get
    // its target and state again.
    if (event != u"ready" && !ofThisCall(payload)) {
        log::line(QStringLiteral("[通话窗口] 别的通话的窗口报的事件，不理：") + event);
        return;
    }
    if (event == u"ready") {
        if (!m_windowEngine || !m_windowEngine->fellBack()) {
            // While plan() is still waiting there is no spec to repeat; only the state goes out,
            // and plan() sends the spec when it is done.
            if (m_plannedSpec && m_s.transport) {
                m_s.transport->plan(*m_plannedSpec);
            }
            pushState();
        }
        return;
    }
    if (m_windowEngine) {
        m_windowEngine->handleEvent(event, payload);
    }
}

void CallWindowHost::onWindowAction(const QString& action, const QVariantMap& payload)
{
    if (!ofThisCall(payload)) {
        log::line(QStringLiteral("[通话窗口] 别的通话的窗口发的动作，不理：") + action);
        return;
    }
    // With another kind of controller this is null, and the screenShare, mic, camera and layout
    // actions end in the unknown-action log below.
    auto* calls = qobject_cast<OneToOneCallController*>(&m_s.calls);
    if (action == u"accept") {
        // Plain: the controller's own work behind its interface, bound to it inside.
        spawn(&m_s.calls, m_s.calls.accept(), kHostTag, QStringLiteral("接听"));
    } else if (action == u"hangup") {
        // Plain: a hang-up runs to its end; the devices close whatever becomes of the window.
        spawn(&m_s.calls, m_s.calls.hangup(), kHostTag, QStringLiteral("挂断"));
    } else if (action == u"screenShare" && calls) {
        const QVariant source = payload.value(QStringLiteral("sourceId"));
        // Values of the wrong type are not converted: the source id becomes empty and the audio
        // counts as off.
        const QString sourceId
            = source.typeId() == QMetaType::QString ? source.toString() : QString();
        const QVariant audio = payload.value(QStringLiteral("withAudio"));
        const bool withAudio = audio.typeId() == QMetaType::Bool && audio.toBool();
        spawn(calls->toggleScreenShare(sourceId, withAudio), kHostTag, QStringLiteral("共享屏幕"));
    } else if (action == u"mic" && calls) {
        calls->toggleMicrophone();
    } else if (action == u"camera" && calls) {
        calls->toggleCamera();
    } else if (action == u"layout" && calls) {
        calls->toggleLayout();
    } else if (action == u"diagnostics") {
        // A missing callback and one that returns false are treated alike: the request is only
        // logged.
        if (!m_s.showDiagnostics || !m_s.showDiagnostics()) {
            log::line(QStringLiteral("[通话窗口] 要诊断面板，但主窗口还没有可用的 Navigator"));
        }
    } else {
        log::line(QStringLiteral("[通话窗口] 不认识的动作：") + action);
    }
}

void CallWindowHost::onWindowLost()
{
    // No hang-up is due when the window goes after its call has ended.
    if (!m_windowActive) {
        return;
    }
    // Cleared before the hang-up, so that a sync() that finds the call over does not ask to close
    // a window that is already gone.
    m_windowActive = false;
    m_plannedSpec.reset();
    m_planKey.clear();
    m_token.clear();
    log::line(QStringLiteral("[通话窗口] 通话窗被关掉了，按挂断收尾"));
    // Plain: a hang-up runs to its end; the devices close whatever becomes of the window.
    spawn(&m_s.calls, m_s.calls.hangup(), kHostTag, QStringLiteral("挂断"));
}

} // namespace vt
