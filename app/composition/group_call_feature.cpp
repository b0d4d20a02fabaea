#include "composition/composition.h"
#include "composition/features.h"

#include "core/audio/audio_settings.h"
#include "core/net/api_client.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "data/api/chat_api.h"
#include "data/api/sfu_api.h"
#include "data/media/call_media_config.h"
#include "data/sfu/sfu_connection_factory.h"
#include "data/sfu/sfu_local_media.h"
#include "data/sfu/sfu_log.h"
#include "data/store/session_store.h"
#include "domain/call/turn_credential_service.h"
#include "domain/group_call/sfu_room_factory.h"
#include "domain/group_call/group_call_presence_tracker.h"
#include "domain/group_call/group_call_sync_service.h"

#include <memory>

namespace vt {

namespace {

// The configured servers, then the backend's TURN servers; STUN alone when TURN fails.
QCoro::Task<QJsonArray> groupCallIceServers(
    QJsonArray configured, std::shared_ptr<TurnCredentialService> turn)
{
    QJsonArray servers = configured;
    try {
        const QJsonArray relays = co_await turn->iceServers();
        for (const QJsonValue& server : relays) {
            servers.append(server);
        }
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("取 TURN 凭据失败（只用 STUN）：") + QString::fromUtf8(e.what()));
    }
    co_return servers;
}

} // namespace

void registerGroupCallFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    s.factory<SfuLocalMedia>([](ServiceContainer&) {
        return std::make_unique<WebrtcSfuLocalMedia>(
            WebrtcSfuLocalMedia::gstreamerCapture(audio::sourceElement()));
    });
    s.factory<WebrtcSfuConnectionFactory>([](ServiceContainer& c) {
        ChatApi& chat = c.get<ChatApi>();
        auto turn = std::make_shared<TurnCredentialService>(
            [&chat] { return chat.turnCredentials(); }, c.get<Clock>());
        SessionStore& session = c.get<SessionStore>();
        SfuLocalMedia& media = c.get<SfuLocalMedia>();
        return std::make_unique<WebrtcSfuConnectionFactory>(
            [&session, turn] {
                return groupCallIceServers(
                    CallMediaConfig::iceServers(session.state().config.chatInfo), turn);
            },
            [&media](const QString& name) { return media.trackOf(name); }, c.get<Clock>());
    });
    s.factory<SfuRoomFactory>([](ServiceContainer& c) {
        SessionStore& session = c.get<SessionStore>();
        ApiClient& client = c.get<ApiClient>();
        return std::make_unique<SfuRoomFactory>(
            c.get<SfuApi>(), c.get<WebrtcSfuConnectionFactory>().function(), c.get<SfuLocalMedia>(),
            c.get<Clock>(), [&session] { return session.userId(); },
            // The control calls are quiet; an ended sign-in is shown here, once per room.
            [&client](const SfuFailure& failure) {
                if (failure.cause()) {
                    client.notifyError(*failure.cause());
                }
            });
    });

    // Presence and the room of the running call follow the websocket once the session runs.
    app.onStartup(
        StartupHooks::Stage::Running, QStringLiteral("groupCallSync"), [&s]() -> QCoro::Task<> {
            s.get<GroupCallSyncService>().start();
            co_return;
        });
    app.onSession(SessionHooks::Point::SignedOut, QStringLiteral("groupCallPresenceReset"),
        [&s]() -> QCoro::Task<> {
            s.get<GroupCallPresenceTracker>().reset();
            co_return;
        });
}

} // namespace vt
