/*
 * Wires group calls into an engine's container. The session host asks makeGroupCallController for
 * a controller when it needs one; that controller gets a room from SfuRoomFactory, which in turn
 * draws on the connection factory and the local media. The host's signals feed the busy flag and
 * the session board, so other features learn of a running call without touching the host. Session
 * and startup hooks then tie the call and its presence to signing out and to the running stage.
 */
#include "composition/composition.h"
#include "composition/features.h"

#include "core/audio/audio_settings.h"
#include "core/audio/rtc_steps.h"
#include "core/i18n/app_i18n.h"
#include "core/net/api_client.h"
#include "core/notify/notice_bus.h"
#include "core/platform/desktop_capture_sources.h"
#include "core/util/clock.h"
#include "core/util/memory_release.h"
#include "core/util/outside_text.h"
#include "core/util/service_container.h"
#include "data/api/sfu_api.h"
#include "data/media/call_media_config.h"
#include "data/repo/conversation_repository.h"
#include "data/sfu/sfu_connection_factory.h"
#include "data/sfu/sfu_local_media.h"
#include "data/sfu/sfu_log.h"
#include "data/store/session_store.h"
#include "domain/call/call_busy.h"
#include "domain/call/call_controller.h"
#include "domain/call/group_call_session_board.h"
#include "domain/call/turn_credential_service.h"
#include "domain/chat/message_sender.h"
#include "domain/group_admin/group_admin_repository.h"
#include "domain/group_call/group_call_hub.h"
#include "domain/group_call/group_call_presence_tracker.h"
#include "domain/group_call/group_call_session_host.h"
#include "domain/group_call/group_call_sync_service.h"
#include "domain/group_call/sfu_room_factory.h"

#include <memory>

namespace vt {

namespace {

// The configured servers, then the backend's TURN servers; STUN alone when TURN fails.
QCoro::Task<QJsonArray> groupCallIceServers(QJsonArray configured, TurnCredentialService& turn)
{
    // Both functions are named locals, so they stay in this coroutine's frame until the await
    // below ends. The TURN service is only referenced and must outlive the task.
    const std::function<QCoro::Task<QJsonArray>()> relays = [&turn] { return turn.iceServers(); };
    const std::function<void(const std::exception&)> failed = [](const std::exception& e) {
        sfuLog(QStringLiteral("取 TURN 凭据失败（只用 STUN）：") + QString::fromUtf8(e.what()));
    };
    // The configured list came in by value, so the coroutine owns it even after the caller's
    // temporary is gone.
    co_return co_await av::iceServersWithTurn(std::move(configured), relays, failed);
}

// The record goes into the group's chat as the signed-in user; nothing when signed out.
QCoro::Task<> writeGroupCallRecord(
    ServiceContainer& c, QString conversationId, QString name, qint64 participants, qint64 seconds)
{
    // A copy of the user, not a reference into the store: the record keeps its sender even if the
    // session state changes while it is being sent.
    const std::optional<UserInfo> user = c.get<SessionStore>().state().user;
    if (!user) {
        co_return;
    }
    AppI18n& i18n = c.get<AppI18n>();
    // Put together from the id and name alone, with no repository lookup. The remaining fields are
    // fixed values, so nothing may read them as the chat's real state.
    const Conversation conversation(conversationId, name, QString(), QString(), 0,
        QStringLiteral("text"), 1, 0, 0, 0, 1, 0, 0, 0, QString(), QJsonObject());
    // The translator, like the conversation and the user, lives in this frame. Awaiting the send
    // here, rather than handing its task on, keeps all three alive until it ends.
    const MessageSender::Translate t = [&i18n](const QString& key) { return i18n.t(key); };
    co_await c.get<MessageSender>().sendGroupCallRecord(
        conversation, *user, int(participants), seconds, t);
}

// The callbacks run long after this function has returned, so they copy the id and name and hold
// only the container by reference. The container must therefore outlive the controller.
std::unique_ptr<GroupCallController> makeGroupCallController(
    ServiceContainer& c, const QString& conversationId, const QString& name)
{
    GroupCallControllerDeps deps;
    // A coroutine lambda's captures live in the lambda object, not in the coroutine's frame, so
    // the stored function must stay alive while a load is running.
    deps.loadRoster = [&c, conversationId]() -> QCoro::Task<QList<GroupMember>> {
        const GroupMemberList list = co_await c.get<GroupAdminRepository>().members(conversationId);
        co_return list.members;
    };
    // The controller hands over translation keys; the text is looked up when the toast is shown.
    deps.toast = [&c](const QString& key) { c.get<NoticeBus>().toast(c.get<AppI18n>().t(key)); };
    deps.namedToast = [&c](const QString& key, const QString& name) {
        AppI18n& i18n = c.get<AppI18n>();
        // The name goes through shownName before it reaches a toast. When nothing is left of it,
        // the translated "group.user" takes its place, so the message never has a gap.
        QString shown = outside::shownName(name);
        if (shown.isEmpty()) {
            shown = i18n.t(QStringLiteral("group.user"));
        }
        c.get<NoticeBus>().toast(i18n.t(key, { { QStringLiteral("name"), shown } }));
    };
    // The id and name become by-value parameters of the coroutine, so a record being written
    // doesn't depend on this lambda's copies.
    deps.writeRecord = [&c, conversationId, name](qint64 participants, qint64 seconds) {
        return writeGroupCallRecord(c, conversationId, name, participants, seconds);
    };
    // "sfuRoom" events and reconnects refresh the running call's room through the hub.
    deps.hub = &c.get<GroupCallHub>();
    // Each controller asks the factory for a room of its own, under the id derived from the
    // conversation's. The dependencies are moved last, once they are complete.
    return std::make_unique<GroupCallController>(
        name, c.get<SfuRoomFactory>().make(groupCallRoomId(conversationId)), std::move(deps));
}

} // namespace

// The factories look up their dependencies inside their lambdas, when an object is built, so their
// order here is free.
void registerGroupCallFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    s.factory<SfuLocalMedia>([](ServiceContainer& c) {
        // The two audio helpers are called now, while the media is built; the two desktop helpers
        // are passed by address, uncalled.
        return std::make_unique<WebrtcSfuLocalMedia>(WebrtcSfuLocalMedia::gstreamerCapture(
            { audio::sourceElement(), audio::systemSoundSource(), &desktopScreenArea,
                &desktopWindowState, &c.get<Clock>() }));
    });
    s.factory<WebrtcSfuConnectionFactory>([](ServiceContainer& c) {
        // The engine's one TURN cache, shared with one-to-one calls.
        TurnCredentialService& turn = c.get<TurnCredentialService>();
        SessionStore& session = c.get<SessionStore>();
        SfuLocalMedia& media = c.get<SfuLocalMedia>();
        return std::make_unique<WebrtcSfuConnectionFactory>(
            [&session, &turn] {
                // The configuration is read on each call, so a later connection sees servers that
                // changed meanwhile. This lambda is no coroutine itself: it only returns the task.
                return groupCallIceServers(
                    CallMediaConfig::iceServers(session.state().config.chatInfo), turn);
            },
            [&media](const QString& name) { return media.trackOf(name); }, c.get<Clock>());
    });
    s.factory<SfuRoomFactory>([](ServiceContainer& c) {
        SessionStore& session = c.get<SessionStore>();
        ApiClient& client = c.get<ApiClient>();
        // The user id is passed as a function and read when asked for, so the factory doesn't hold
        // on to the id of an earlier sign-in.
        return std::make_unique<SfuRoomFactory>(
            c.get<SfuApi>(), c.get<WebrtcSfuConnectionFactory>().function(), c.get<SfuLocalMedia>(),
            c.get<Clock>(), [&session] { return session.userId(); },
            // The control calls are quiet; an ended sign-in is shown here, once per room.
            [&client](const SfuFailure& failure) {
                // A failure without a cause carries no client error to report, so it passes
                // silently here.
                if (failure.cause()) {
                    client.notifyError(*failure.cause());
                }
            });
    });
    s.factory<GroupCallSessionHost>([](ServiceContainer& c) {
        CallController& oneToOne = c.get<CallController>();
        ConversationRepository& conversations = c.get<ConversationRepository>();
        auto host = std::make_unique<GroupCallSessionHost>(
            GroupCallSessionHostDeps { [&c](const QString& id, const QString& name) {
                                          return makeGroupCallController(c, id, name);
                                      },
                c.get<Clock>(), [&oneToOne] { return oneToOne.viewState().isActive(); },
                [&conversations](QString id) -> QCoro::Task<bool> {
                    const std::optional<Conversation> found = co_await conversations.find(id);
                    // An unknown conversation counts as no group: the check stops at the empty
                    // optional before it is dereferenced.
                    co_return found && found->isGroup() == 1;
                },
                &c.get<GroupCallHub>(), &c.get<MemoryRelease>() });
        // Returning the unique_ptr moves ownership but not the object, so this pointer stays valid
        // in the connections below. As their context object, the host also ends them when it is
        // destroyed.
        GroupCallSessionHost* h = host.get();
        QObject::connect(
            &oneToOne, &CallController::viewStateChanged, h, [h] { h->oneToOneChanged(); });
        // The flag the one-to-one entrances read follows the session.
        GroupCallBusy& busy = c.get<GroupCallBusy>();
        QObject::connect(h, &GroupCallSessionHost::busyChanged, &busy,
            [&busy](bool running) { busy.setBusy(running); });
        // The chat header reads the running call through the board.
        GroupCallSessionBoard& board = c.get<GroupCallSessionBoard>();
        QObject::connect(h, &GroupCallSessionHost::changed, h, [h, &board] {
            // Null when no call is running, which clears the board. With a call of 3 members the
            // board gets its conversation id and 3.
            const GroupCallSession* session = h->session();
            board.setSession(session ? std::optional<GroupCallSessionView>(GroupCallSessionView {
                                 session->conversationId(), session->memberCount() })
                                     : std::nullopt);
        });
        return host;
    });
    // A group call leaves its room before the session goes.
    app.onSession(SessionHooks::Point::BeforeLeaving, QStringLiteral("groupCallEnd"),
        [&s] { return s.get<GroupCallSessionHost>().end(); });

    // Presence and the room of the running call follow the websocket once the session runs.
    app.onStartup(
        StartupHooks::Stage::Running, QStringLiteral("groupCallSync"), [&s]() -> QCoro::Task<> {
            // Starting is not awaited; co_return only makes the lambda the coroutine that the hook
            // expects.
            s.get<GroupCallSyncService>().start();
            co_return;
        });
    app.onSession(SessionHooks::Point::SignedOut, QStringLiteral("groupCallPresenceReset"),
        [&s]() -> QCoro::Task<> {
            // The tracker belongs to the container, so without the reset its presence could carry
            // over into the next sign-in.
            s.get<GroupCallPresenceTracker>().reset();
            co_return;
        });
}

} // namespace vt
