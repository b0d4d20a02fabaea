/*
 * Builds the main window and connects the native channels of the engines to their handlers. The
 * constructor makes the media table, the child registry and the multi-window component; start then
 * makes the main window, its messenger, its channels and the tray, and starts the engine before
 * showing the window. A child made over the multi-window channel comes back through the
 * constructor's callback, which attaches its channels and starts its engine. Handlers live in the
 * callbacks given to their channels and refer to objects owned here, so the order of destruction
 * matters.
 */
#include "host_program.h"

#include "channels/app_info_handler.h"
#include "channels/child_window_handler.h"
#include "channels/child_window_registry.h"
#include "channels/media_session_handler.h"
#include "channels/multi_window_host.h"
#include "channels/tray_channel_handler.h"
#include "main_window.h"
#include "platform/tray_icon.h"
#include "platform/window_ops.h"

#include "core/channel/messenger.h"
#include "core/channel/method_channel.h"
#include "core/util/clock.h"

#include <QPointer>

#include <memory>

namespace vt::host {

namespace {

// The guarded pointer is a parameter, not a lambda capture, because parameters are copied into the
// coroutine's frame, while captures end with the lambda object even if the coroutine is still
// suspended.
QCoro::Task<MethodResult> windowCall(QPointer<MultiWindowHost> host, MethodCall call)
{
    if (!host) {
        co_return MethodResult::notImplemented();
    }
    co_return co_await host->handle(std::move(call));
}

} // namespace

// Members are initialised in the order the header declares them, so m_parts is filled before the
// lines below read it. The clock is dereferenced here and must be set, although its default is
// null.
HostProgram::HostProgram(HostParts parts, QObject* parent)
    : QObject(parent)
    , m_parts(std::move(parts))
    , m_media(new MediaSessionTable(m_parts.makeMediaControls, this))
    , m_children(new ChildWindowRegistry(*m_parts.clock, this))
    , m_multiWindow(new MultiWindowHost(
          [this](QQuickWindow* window, Messenger* messenger, const QString& launchArg) {
              // The channels are attached before the engine starts, so that its first calls
              // already find their handlers.
              attachChildWindow(window, messenger);
              registerMultiWindow(messenger);
              if (m_parts.startEngine) {
                  m_parts.startEngine(window, { launchArg }, messenger);
              }
          },
          this))
{
    // The table and the registry are both children of this object, and the table may be destroyed
    // first. The guarded pointer then turns a late callback into nothing.
    m_children->setOnWindowGone([media = QPointer<MediaSessionTable>(m_media)](QWindow* window) {
        if (media) {
            media->release(window);
        }
    });
}

// The order is spelled out because the default one is wrong here: members go in reverse order of
// declaration, the tray before the main window, and child objects only after all members.
HostProgram::~HostProgram()
{
    // Child windows with their engines first, while what their channels point at still exists.
    delete m_multiWindow;
    m_multiWindow = nullptr;
    // The engine and its channels go with the window, before the tray they point at.
    m_main.reset();
}

MainWindow* HostProgram::mainWindow() const
{
    return m_main.get();
}

void HostProgram::start(const QStringList& entryArgs, const QRect& geometry)
{
    m_main = std::make_unique<MainWindow>();
    m_main->setGeometry(geometry);
    m_mainMessenger = new Messenger(m_main.get());
    m_multiWindow->setMainMessenger(m_mainMessenger);

    registerMediaSession(m_main.get(), m_mainMessenger);

    auto* appInfo
        = new MethodChannel(AppInfoHandler::kChannel, m_mainMessenger->host(), m_mainMessenger);
    appInfo->setSyncMethodCallHandler(
        [handler = AppInfoHandler(m_parts.versionText, m_parts.buildNumber)](
            const MethodCall& call) { return handler.handle(call); });

    m_tray = m_parts.makeTray();
    m_main->setTray(m_tray.get(), [this] { addTray(); });
    addTrayAfterFirstFrame();
    connect(m_tray.get(), &platform::TrayIcon::openRequested, this, &HostProgram::restore);
    connect(m_tray.get(), &platform::TrayIcon::exitRequested, m_main.get(), &MainWindow::exit);
    auto* trayChannel
        = new MethodChannel(TrayChannelHandler::kChannel, m_mainMessenger->host(), m_mainMessenger);
    // handle is not const, and captures are const inside this lambda, so the handler sits behind a
    // shared pointer.
    trayChannel->setSyncMethodCallHandler(
        [handler = std::make_shared<TrayChannelHandler>(*m_tray)](
            const MethodCall& call) { return handler->handle(call); });

    registerMultiWindow(m_mainMessenger);

    // The signal is emitted from inside the window's closeEvent. Queued, it is passed on only
    // after that handler has returned to the event loop.
    connect(m_main.get(), &MainWindow::closedForReal, this, &HostProgram::finished,
        Qt::QueuedConnection);

    if (m_parts.startEngine) {
        m_parts.startEngine(m_main.get(), entryArgs, m_mainMessenger);
    }
    if (m_parts.beforeShow) {
        m_parts.beforeShow();
    }
    m_main->show();
}

void HostProgram::addTrayAfterFirstFrame()
{
    // Asking the desktop for its notification area takes bus round trips the first frame does
    // not need. A window that never draws (a broken graphics stack) still gets its icon.
    connect(m_main.get(), &QQuickWindow::frameSwapped, this, &HostProgram::addTray,
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    m_trayLimit = m_parts.clock->createTimer();
    m_trayLimit->setSingleShot(true);
    connect(m_trayLimit.get(), &ClockTimer::timeout, this, &HostProgram::addTray);
    m_trayLimit->start(kTrayLimitMs);
}

void HostProgram::addTray()
{
    // The first frame, the time limit and an early close can each lead here; the flag lets only
    // the first of them add the icon.
    if (m_trayAsked || !m_tray) {
        return;
    }
    m_trayAsked = true;
    m_trayLimit->stop();
    m_tray->add(QStringLiteral("Vantorell"));
}

void HostProgram::restore()
{
    // A request to restore can arrive before start has made the window, and is then dropped.
    if (m_main) {
        m_main->restore();
    }
}

void HostProgram::registerMediaSession(QQuickWindow* window, Messenger* messenger)
{
    // The channel is made first because the handler needs a pointer to it. That pointer is raw, so
    // the channel and the handler it holds do not keep each other alive.
    auto* channel = new MethodChannel(MediaSessionHandler::kChannel, messenger->host(), messenger);
    channel->setSyncMethodCallHandler(
        [handler = std::make_shared<MediaSessionHandler>(window, channel, *m_media)](
            const MethodCall& call) { return handler->handle(call); });
}

void HostProgram::registerMultiWindow(Messenger* messenger)
{
    // Every engine may open child windows: links inside a child go to the web window too.
    auto* windows = new MethodChannel(MultiWindowHost::kChannel, messenger->host(), messenger);
    windows->setMethodCallHandler(
        [host = QPointer<MultiWindowHost>(m_multiWindow)](
            MethodCall call) { return windowCall(host, std::move(call)); });
}

void HostProgram::attachChildWindow(QQuickWindow* window, Messenger* messenger)
{
    if (!window || !messenger) {
        return;
    }
    auto* channel = new MethodChannel(ChildWindowHandler::kChannel, messenger->host(), messenger);
    // A picture-in-picture leaves the main window's controls uncovered where it can.
    auto keepClear = [main = QPointer<MainWindow>(m_main.get())] {
        // Worked out anew on each call, so it follows the main window as it moves. An empty
        // rectangle means there is nothing to keep clear.
        return main && main->isVisible() && !(main->windowStates() & Qt::WindowMinimized)
            ? main->frameGeometry()
            : QRect();
    };
    auto handler = std::make_shared<ChildWindowHandler>(
        window, m_parts.makeWindowOps(window), *m_children, std::move(keepClear));
    channel->setSyncMethodCallHandler(
        [handler](const MethodCall& call) { return handler->handle(call); });
    m_children->add(window, channel);
    registerMediaSession(window, messenger);
}

} // namespace vt::host
