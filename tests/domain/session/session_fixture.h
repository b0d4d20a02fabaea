#pragma once

// The database's row helpers look qHash up where they are defined: before the model headers.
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

#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace vt::test {

// Records what the session asks of its neighbours.
class RecordingSessionHooks : public SessionHooks {
public:
    QStringList calls;

    void startPush() override { calls << QStringLiteral("startPush"); }
    QCoro::Task<> ensurePush() override
    {
        calls << QStringLiteral("ensurePush");
        co_return;
    }
    QCoro::Task<> clearMessageNotifications() override
    {
        calls << QStringLiteral("clearMessageNotifications");
        co_return;
    }
    void stopVoicePlayback() override { calls << QStringLiteral("stopVoicePlayback"); }
    QCoro::Task<> hangUpActiveCall() override
    {
        calls << QStringLiteral("hangUpActiveCall");
        co_return;
    }
};

// Records the start-up steps of the later subsystems.
class RecordingStartupHooks : public StartupHooks {
    Q_OBJECT
public:
    QStringList calls;
    bool childWindow = false;

    QCoro::Task<bool> runChildWindow(QStringList args) override
    {
        calls << QStringLiteral("runChildWindow:") + args.join(u',');
        co_return childWindow;
    }
    void startChatSync() override { calls << QStringLiteral("startChatSync"); }
    void chatLoggedOut() override { calls << QStringLiteral("chatLoggedOut"); }
    void chatCatchUp() override { calls << QStringLiteral("chatCatchUp"); }
    void resetGroupCalls() override { calls << QStringLiteral("resetGroupCalls"); }
    void startCallSync() override { calls << QStringLiteral("startCallSync"); }
    void startGroupCallSync() override { calls << QStringLiteral("startGroupCallSync"); }
    void startNoticeHandler() override { calls << QStringLiteral("startNoticeHandler"); }

    [[nodiscard]] int count(const QString& call) const { return int(calls.count(call)); }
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
    std::unique_ptr<ServiceContainer> container;
    ManualClock* clock = nullptr;
    RecordingSessionHooks* hooks = nullptr;
    RecordingStartupHooks* startupHooks = nullptr;

    explicit SessionFixture(LoopbackBackend& loopback)
        : backend(loopback)
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("VANTORELL_CA_FILE", backend.caFile().toUtf8());
        restart();
    }
    ~SessionFixture()
    {
        container.reset();
        CredentialStore::resetForTests();
    }

    // As a new run would: the same files, new services.
    void restart()
    {
        container.reset();
        CredentialStore::resetForTests();
        vt::test::await(
            CredentialStore::init({ dir.filePath(QStringLiteral("prefs.ini")), vault }));
        container = std::make_unique<ServiceContainer>();
        clock = &container->override<Clock, ManualClock>(std::make_unique<ManualClock>());
        container->override<AppConfig>(std::make_unique<AppConfig>(backend.host(), QString()));
        container->override<AppDatabase>(std::make_unique<AppDatabase>(dir.path()));
        hooks = &container->override<SessionHooks, RecordingSessionHooks>(
            std::make_unique<RecordingSessionHooks>());
        startupHooks = &container->override<StartupHooks, RecordingStartupHooks>(
            std::make_unique<RecordingStartupHooks>());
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

    [[nodiscard]] CredentialStore& prefs() const { return CredentialStore::instance(); }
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
