#pragma once

// The database's row helpers look qHash up where they are defined: before the model headers.
#include "data/db/conversation_dao.h"
#include "data/db/message_dao.h"

#include "await.h"
#include "core/config/app_config.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/util/service_container.h"
#include "demo_backend.h"
#include "engine.h"
#include "loopback_backend.h"
#include "manual_clock.h"
#include "prefs.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace vt::test {

// One main window with its engine as the app starts it, on a fresh preference store and
// database, a manual clock and the loopback demo backend. Only the places that point outside
// (backend address, files, time) are replaced.
struct AppFixture {
    QTemporaryDir dir;
    std::shared_ptr<MemoryVault> vault = std::make_shared<MemoryVault>();
    std::unique_ptr<CredentialStore> store;
    DemoBackend& demo;
    std::unique_ptr<QQuickWindow> window;
    Engine* engine = nullptr;
    ManualClock* clock = nullptr;
    // The host's end of the engine, when a test runs the host around it.
    Messenger* messenger = nullptr;
    // Runs after the engine is made and before it starts (services replaced here).
    std::function<void(QQuickWindow&, Engine&)> beforeStart;

    explicit AppFixture(DemoBackend& backend)
        : demo(backend)
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("VANTORELL_CA_FILE", demo.loopback().caFile().toUtf8());
        store = vt::test::openPrefs(dir.filePath(QStringLiteral("prefs.ini")), vault);
    }
    ~AppFixture() { stop(); }

    [[nodiscard]] CredentialStore& prefs() const { return *store; }
    [[nodiscard]] ServiceContainer& container() const { return engine->container(); }
    template <typename T> [[nodiscard]] T& get() const { return engine->container().get<T>(); }

    // Stores a session of the seed user, as an earlier run would have left it.
    void storeSession(const QString& account)
    {
        const DemoUser& user = *demo.store().userByAccount(account);
        const QString token = demo.store().issueToken(user.id);
        QVERIFY(vt::test::await(prefs().saveAuthToken(token)));
        QVERIFY(vt::test::await(prefs().saveUserInfo(demo.store().userInfoJson(user))));
        QVERIFY(vt::test::await(prefs().saveLastUserId(user.id)));
    }

    // Opens the window and starts its engine; returns once the root is shown.
    void start(QSize size = QSize(1280, 800))
    {
        window = std::make_unique<QQuickWindow>();
        window->resize(size);
        engine = new Engine(window.get(), {}, messenger);
        ServiceContainer& c = engine->container();
        // The test's own preference file instead of the process's.
        c.provide<CredentialStore>(store.get());
        clock = &c.override<Clock, ManualClock>(std::make_unique<ManualClock>());
        c.override<AppConfig>(std::make_unique<AppConfig>(demo.loopback().host(), QString()));
        c.override<AppDatabase>(std::make_unique<AppDatabase>(dir.path()));
        if (beforeStart) {
            beforeStart(*window, *engine);
        }
        QSignalSpy shown(engine, &Engine::rootShown);
        // As the host does it: the engine starts, then the window shows.
        engine->start();
        window->show();
        QVERIFY(shown.wait(20000));
    }

    void stop()
    {
        // The engine belongs to its window.
        engine = nullptr;
        window.reset();
    }

    [[nodiscard]] int requests(const QString& path) const
    {
        return int(demo.loopback().requestsTo(path).size());
    }
};

} // namespace vt::test
