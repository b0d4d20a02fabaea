#pragma once

// The database's row helpers look qHash up where they are defined: before the model headers.
#include "composition/services/services.h"
#include "data/db/conversation_dao.h"
#include "data/db/message_dao.h"

#include "await.h"
#include "core/config/app_config.h"
#include "core/notify/notice_bus.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/util/json.h"
#include "core/util/service_container.h"
#include "core/ws/ws_service.h"
#include "data/store/session_store.h"
#include "domain/session/session_hooks.h"
#include "domain/session/session_service.h"
#include "domain/session/startup_hooks.h"
#include "loopback_backend.h"
#include "manual_clock.h"

#include "prefs.h"

#include <QCoroSignal>
#include <QJsonObject>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace vt::test {

// Records what the session asks of the features: the name of each hook point reached.
class RecordingSessionHooks {
public:
    QStringList calls;

    void attach(SessionHooks& hooks)
    {
        const QMetaEnum points = QMetaEnum::fromType<SessionHooks::Point>();
        for (int i = 0; i < points.keyCount(); ++i) {
            const auto point = SessionHooks::Point(points.value(i));
            const QString name = QString::fromLatin1(points.key(i));
            hooks.add(point, QStringLiteral("record"), [this, name]() -> QCoro::Task<> {
                calls << name;
                co_return;
            });
        }
    }

    [[nodiscard]] int count(const QString& call) const { return int(calls.count(call)); }
};

// Records the start-up work of the features: the child-window hand-over, the orientation
// lock and one step per stage ("<stage>Step").
class RecordingStartupHooks : public QObject {
    Q_OBJECT
public:
    QStringList calls;
    bool childWindow = false;
    bool holdOrientation = false;
    bool holdPreferencesStep = false;

    void attach(StartupHooks& hooks)
    {
        hooks.setChildWindow([this](QStringList args) -> QCoro::Task<bool> {
            calls << QStringLiteral("runChildWindow:") + args.join(u',');
            co_return childWindow;
        });
        hooks.setOrientationLock([this]() -> QCoro::Task<> {
            calls << QStringLiteral("lockOrientation");
            if (holdOrientation) {
                co_await qCoro(this, &RecordingStartupHooks::released);
            }
        });
        const QMetaEnum stages = QMetaEnum::fromType<StartupHooks::Stage>();
        for (int i = 0; i < stages.keyCount(); ++i) {
            const QString name
                = QString::fromLatin1(stages.key(i)).toLower() + QStringLiteral("Step");
            const auto stage = StartupHooks::Stage(stages.value(i));
            hooks.add(stage, name, [this, name, stage]() -> QCoro::Task<> {
                calls << name;
                if (stage == StartupHooks::Stage::Preferences && holdPreferencesStep) {
                    co_await qCoro(this, &RecordingStartupHooks::released);
                }
            });
        }
    }

    [[nodiscard]] int count(const QString& call) const { return int(calls.count(call)); }

Q_SIGNALS:
    void released();
};

inline QJsonObject userJson(const QString& id, const QString& name = {})
{
    return QJsonObject {
        { QStringLiteral("user_id"), id },
        { QStringLiteral("account"), QStringLiteral("acct-") + id },
        { QStringLiteral("realname"), name.isEmpty() ? QStringLiteral("User ") + id : name },
    };
}

inline UserInfo user(const QString& id)
{
    return UserInfo::fromJson(userJson(id));
}

inline QJsonObject loginData(const QString& token, const QString& userId)
{
    return QJsonObject {
        { QStringLiteral("authToken"), token },
        { QStringLiteral("userInfo"), userJson(userId) },
    };
}

// A fresh preference store and database in a temporary folder, a manual clock, recording
// hooks and a container whose backend is the given loopback backend.
struct SessionFixture {
    QTemporaryDir dir;
    std::shared_ptr<MemoryVault> vault = std::make_shared<MemoryVault>();
    LoopbackBackend& backend;
    std::unique_ptr<CredentialStore> prefsStore;
    std::unique_ptr<ServiceContainer> container;
    ManualClock* clock = nullptr;
    std::unique_ptr<RecordingSessionHooks> hooks;
    std::unique_ptr<RecordingStartupHooks> startupHooks;

    explicit SessionFixture(LoopbackBackend& loopback)
        : backend(loopback)
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("VANTORELL_CA_FILE", backend.caFile().toUtf8());
        restart();
    }
    ~SessionFixture()
    {
        // The container's hooks call the recorders: it goes first.
        container.reset();
    }

    // As a new run would: the same files, new services.
    void restart()
    {
        container.reset();
        prefsStore = vt::test::openPrefs(dir.filePath(QStringLiteral("prefs.ini")), vault);
        container = std::make_unique<ServiceContainer>();
        vt::registerServices(*container);
        container->provide<CredentialStore>(prefsStore.get());
        clock = &container->override<Clock, ManualClock>(std::make_unique<ManualClock>());
        container->override<AppConfig>(std::make_unique<AppConfig>(backend.host(), QString()));
        container->override<AppDatabase>(std::make_unique<AppDatabase>(dir.path()));
        hooks = std::make_unique<RecordingSessionHooks>();
        hooks->attach(container->get<SessionHooks>());
        startupHooks = std::make_unique<RecordingStartupHooks>();
        startupHooks->attach(container->get<StartupHooks>());
        sendInitWhenListening();
    }

    // The server's "init" goes out once the client listens on the new channel: a frame that
    // arrives together with the handshake answer is not read by the client yet.
    void sendInitWhenListening()
    {
        backend.sendInitOnConnect = false;
        WsClient& client = container->get<WsClient>();
        QObject::connect(
            &client, &WsClient::statusChanged, container.get(), [this](WsStatus status) {
                const int connection
                    = backend.connections().value(backend.connections().size() - 1);
                if (status != WsStatus::connected || connection == 0) {
                    return;
                }
                backend.push(
                    QJsonObject { { QStringLiteral("type"), QStringLiteral("init") },
                        { QStringLiteral("client_id"), LoopbackBackend::clientIdFor(connection) } },
                    connection);
            });
    }

    [[nodiscard]] CredentialStore& prefs() const { return *prefsStore; }
    [[nodiscard]] SessionService& service() const { return container->get<SessionService>(); }
    [[nodiscard]] SessionStore& session() const { return container->get<SessionStore>(); }
    [[nodiscard]] WsService& ws() const { return container->get<WsService>(); }

    // Signs `id` in locally, as a restored session would be.
    void signIn(const QString& id, const QString& token) const
    {
        session().applyLogin(user(id), token);
        QVERIFY(vt::test::await(prefs().saveLastUserId(id)));
    }

    // Bootstraps and waits for the connection's "init" to be taken.
    void bootstrapConnected() const
    {
        vt::test::await(service().bootstrap());
        QTRY_VERIFY(ws().clientId().has_value());
    }

    [[nodiscard]] QList<QJsonObject> framesOfType(const QString& type) const
    {
        QList<QJsonObject> out;
        for (const auto& [conn, frame] : backend.receivedFrames()) {
            if (frame.value(QStringLiteral("type")).toString() == type) {
                out << frame;
            }
        }
        return out;
    }
};

} // namespace vt::test
