#pragma once

// The main engine inside the host as the program builds it, signed in against the demo
// backend, and each call window the host starts as a real child engine whose media engine
// counts what reaches it.
#include "../../app/hosted_app.h"

#include "core/platform/desktop_window_native.h"
#include "core/platform/multi_window.h"
#include "core/util/clock.h"
#include "data/media/call_media_engine.h"
#include "domain/call/call_window_media_engine.h"
#include "domain/call/call_window_protocol.h"
#include "domain/call/call_window_transport.h"
#include "features/call/desktop_call_window.h"

#include <QCoreApplication>

namespace vt::test {

// Media without devices, in the call window: what the main window asked of it.
class WindowMediaEngine final : public CallMediaEngine {
public:
    QStringList ops;
    bool opened = false;
    QCoro::Task<> open(bool) override
    {
        ops << QStringLiteral("open");
        opened = true;
        if (onLocalStream) {
            onLocalStream();
        }
        co_return;
    }
    QCoro::Task<QString> createOffer(bool) override
    {
        ops << QStringLiteral("createOffer");
        co_return QStringLiteral("v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\n");
    }
    QCoro::Task<QString> acceptOffer(QString, bool) override
    {
        ops << QStringLiteral("acceptOffer");
        co_return QStringLiteral("v=0 answer");
    }
    QCoro::Task<> applyAnswer(QString) override
    {
        ops << QStringLiteral("applyAnswer");
        co_return;
    }
    QCoro::Task<> addIceCandidate(QJsonObject) override { co_return; }
    void setMicrophoneEnabled(bool) override { ops << QStringLiteral("mic"); }
    void setCameraEnabled(bool) override { ops << QStringLiteral("camera"); }
    QCoro::Task<> toggleCamera() override { co_return; }
    QCoro::Task<> setSpeakerEnabled(bool) override { co_return; }
    QCoro::Task<bool> requestScreenSharePermission() override { co_return true; }
    QCoro::Task<ScreenShareAudioRoute> startScreenShare(QString, bool) override
    {
        co_return ScreenShareAudioRoute::off;
    }
    QCoro::Task<> stopScreenShare() override { co_return; }
    QCoro::Task<CallMediaSample> sampleStats() override { co_return CallMediaSample(); }
    QCoro::Task<> close() override
    {
        ops << QStringLiteral("close");
        opened = false;
        co_return;
    }
    [[nodiscard]] bool supportsScreenShare() const override { return true; }
    [[nodiscard]] bool hasLocalVideo() const override { return opened; }
    [[nodiscard]] QStringList iceServersDescription() const override { return {}; }
    [[nodiscard]] bool hasLocalStream() const override { return opened; }
    [[nodiscard]] bool hasRemoteStream() const override { return false; }
};

struct CallWindowApp {
    // What became of each call window the host made.
    struct Child {
        QPointer<Engine> engine;
        QPointer<QQuickWindow> window;
        WindowMediaEngine* media = nullptr; // owned by the window
    };

    DemoBackend& demo;
    std::unique_ptr<HostedApp> hosted;
    QList<std::shared_ptr<Child>> children;
    WindowMediaEngine* mainMedia = nullptr; // the in-process engine after a fallback
    // Off: a call window is made but its engine never starts (its side never registers).
    bool startChildren = true;
    // On: both engines keep the media engines the app builds (real pipelines), instead of
    // media that counts.
    bool realMedia = false;

    explicit CallWindowApp(DemoBackend& backend)
        : demo(backend)
    {
    }

    void start()
    {
        // A call that falls back runs on media that counts, in the main window's engine.
        hosted = std::make_unique<HostedApp>(demo, true, false, [this](QQuickWindow&, Engine& e) {
            if (realMedia) {
                return;
            }
            ServiceContainer& c = e.container();
            c.factory<CallMediaEngine>([this](ServiceContainer& s) {
                return std::make_unique<CallWindowMediaEngine>(
                    s.get<CallWindowTransport>(), [this] {
                        auto media = std::make_unique<WindowMediaEngine>();
                        mainMedia = media.get();
                        return media;
                    });
            });
        });
        // Children are started by this fixture, with media that counts.
        hosted->startChild
            = ([this](QQuickWindow* window, const QStringList& args, Messenger* messenger) {
                  auto child = std::make_shared<Child>();
                  child->window = window;
                  children << child;
                  if (!startChildren) {
                      return;
                  }
                  auto* engine = new Engine(window, args, messenger);
                  child->engine = engine;
                  ServiceContainer& c = engine->container();
                  c.provide<CredentialStore>(hosted->app.store.get());
                  const std::optional<DesktopWindowArgs> launch = windowArgsOf(args);
                  if (realMedia) {
                      engine->start();
                      return;
                  }
                  c.factory<DesktopCallWindow>([launch, child](ServiceContainer& s) {
                      DesktopCallWindowServices services { s.get<DesktopWindowNative>(),
                          s.get<MultiWindow>(), s.get<Clock>(), &s.get<MessengerEnd>(),
                          [child](std::function<QJsonArray()>) {
                              auto media = std::make_unique<WindowMediaEngine>();
                              child->media = media.get();
                              return media;
                          } };
                      return std::make_unique<DesktopCallWindow>(*launch, std::move(services));
                  });
                  engine->start();
              });
        hosted->settle();
    }

    [[nodiscard]] ManualClock& clock() const { return *hosted->app.clock; }
    template <typename T> [[nodiscard]] T& get() const { return hosted->app.get<T>(); }

    // Moves the main window's clock by `step` whenever the engines have not made `done` hold
    // within a short while, for about `limitMs` of real time.
    bool until(const std::function<bool()>& done, int limitMs = 20000, qint64 step = 50)
    {
        return advanceUntil(clock(), done, step, limitMs / 20);
    }

    [[nodiscard]] DesktopCallWindow* windowOf(qsizetype index) const
    {
        const auto child = children.value(index);
        if (!child || !child->engine) {
            return nullptr;
        }
        return &child->engine->container().get<DesktopCallWindow>();
    }
};

} // namespace vt::test
