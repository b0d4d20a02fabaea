#pragma once

#include "../host/fakes.h"
#include "app_fixture.h"

#include "channels/multi_window_host.h"
#include "core/channel/messenger.h"
#include "domain/window/desktop_window_service.h"
#include "features/window/desktop_child_root.h"
#include "host_program.h"
#include "platform/media_controls.h"
#include "platform/window_ops.h"
#include "waits.h"

#include <QPointer>
#include <QQuickWindow>
#include <QTest>

namespace vt::test {

// The main engine inside the host as the program builds it, and every child engine the
// host starts (a real engine of the app each).
struct HostedApp {
    AppFixture app;
    ManualClock hostClock;
    std::unique_ptr<host::HostProgram> host;
    Messenger* mainMessenger = nullptr;
    QList<QPointer<Engine>> children;
    // When set, starts each child window instead of the engine made here.
    std::function<void(QQuickWindow*, const QStringList&, Messenger*)> startChild;

    // Signed in only where a test needs the routed pages (the session's first sync runs
    // then, and the test waits for it to end before the engine goes).
    // `desktopMediaControls`: the desktop's real media controls (MPRIS on the session bus).
    // `beforeStart` replaces services of the main engine before it starts.
    explicit HostedApp(DemoBackend& demo, bool signedIn = false, bool desktopMediaControls = false,
        std::function<void(QQuickWindow&, Engine&)> beforeStart = {})
        : app(demo)
    {
        app.beforeStart = std::move(beforeStart);
        host::HostParts parts;
        parts.makeTray = [] { return std::make_unique<FakeTray>(true); };
        parts.makeMediaControls = [desktopMediaControls](QWindow* window,
                                      int serial) -> std::unique_ptr<platform::MediaControls> {
            if (desktopMediaControls) {
                return platform::createMediaControls(window, serial);
            }
            return std::make_unique<FakeMediaControls>();
        };
        parts.makeWindowOps = &platform::createWindowOps;
        parts.clock = &hostClock;
        parts.startEngine
            = [this](QQuickWindow* window, const QStringList& args, Messenger* messenger) {
                  if (args.isEmpty()) {
                      mainMessenger = messenger; // the fixture makes the main engine
                      return;
                  }
                  if (startChild) {
                      startChild(window, args, messenger);
                      return;
                  }
                  auto* engine = new Engine(window, args, messenger);
                  engine->container().provide<CredentialStore>(app.store.get());
                  children << engine;
                  engine->start();
              };
        host = std::make_unique<host::HostProgram>(std::move(parts));
        host->start({}, QRect(40, 40, 1000, 700));
        app.messenger = mainMessenger;
        if (signedIn) {
            app.storeSession(QStringLiteral("alice"));
        }
        app.start();
    }
    ~HostedApp()
    {
        app.stop();
        host.reset();
    }

    // Until the client has asked the backend nothing new for a while: its first sync is over.
    void settle() const
    {
        QVERIFY(untilQuiet([this] { return qint64(app.demo.loopback().requests().size()); }));
    }

    [[nodiscard]] QList<qint64> live() const { return host->multiWindow().liveIds(); }
    void open(const QString& title, const QString& url) const
    {
        vt::test::await(app.get<DesktopWindowService>().openWeb(title, url));
    }
    // The tabs of the web window made by the host as `index`-th child.
    [[nodiscard]] WebTabsController* tabsOf(qsizetype index) const
    {
        const QPointer<Engine>& child = children.value(index);
        return child ? child->container().get<DesktopChildRoot>().tabs() : nullptr;
    }
};

} // namespace vt::test
