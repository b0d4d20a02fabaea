/*
 * Drives one group call for the screen: it starts and leaves the room, carries out microphone and
 * screen share actions, and publishes a merged view. Room signals and finished actions end in
 * sync(), which rebuilds the whole view from the room's state, the roster and the local flags,
 * then emits it. The actions are coroutines, so m_disposed may change at any wait and is checked
 * again where the work continues. hangup() and dispose() both free the hub slot, leave the room
 * and then try to write the call record, which happens at most once.
 */
#include "domain/group_call/group_call_controller.h"

#include "data/sfu/sfu_local_media.h"
#include "data/sfu/sfu_log.h"
#include "domain/group_call/sfu_room.h"

#include <algorithm>
#include <exception>

namespace vt {

namespace {

QString callErrorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// The hub pointer is read from m_deps after the move, which works because m_deps is declared
// before m_hubAlive. A hub that is not a QObject cannot be tracked, and m_hubIsObject keeps that
// case apart from a tracked hub that has been destroyed.
GroupCallController::GroupCallController(
    QString name, std::unique_ptr<SfuRoom> room, GroupCallControllerDeps deps, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_room(std::move(room))
    , m_deps(std::move(deps))
    , m_hubAlive(dynamic_cast<QObject*>(m_deps.hub))
    , m_hubIsObject(m_hubAlive != nullptr)
{
}

GroupCallController::~GroupCallController()
{
    // The destructor body runs before the members are destroyed, so m_room still exists for the
    // comparison with the hub's room.
    releaseHub();
}

void GroupCallController::releaseHub()
{
    // A tracked hub that is already gone leaves a null QPointer, and the raw pointer must be
    // dropped before the next check would call through it.
    if (m_hubIsObject && !m_hubAlive) {
        m_deps.hub = nullptr;
    }
    // Only while the hub still holds this room: a newer call's room is never cleared.
    if (m_deps.hub && m_deps.hub->currentRoom() == m_room.get()) {
        m_deps.hub->setCurrentRoom(nullptr);
    }
}

OwnedTask<> GroupCallController::start()
{
    if (m_disposed) {
        co_return;
    }
    if (m_deps.hub) {
        m_deps.hub->setCurrentRoom(m_room.get());
    }
    // A second start() must not connect again, or each room signal would be handled twice.
    if (!m_attached) {
        m_attached = true;
        connect(m_room.get(), &SfuRoom::viewChanged, this, [this] { sync(); });
        connect(m_room.get(), &SfuRoom::incomingMedia, this, &GroupCallController::onIncoming);
        connect(m_room.get(), &SfuRoom::droppedMedia, this, &GroupCallController::onDropped);
    }
    // Publishes a first view before the waits for the roster and the join.
    sync();
    co_await loadRoster();
    if (m_disposed) {
        co_return;
    }
    try {
        co_await m_room->join();
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("进房间失败：") + callErrorText(e));
        co_return;
    }
    if (m_disposed) {
        co_return;
    }
    // The call goes on without the speaker route, so a failure here is only logged.
    try {
        co_await m_room->localMedia().setSpeakerEnabled(true);
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("设置音频路由失败（忽略）：") + callErrorText(e));
    }
    sync();
}

OwnedTask<> GroupCallController::loadRoster()
{
    if (!m_deps.loadRoster) {
        co_return;
    }
    try {
        QList<GroupMember> members = co_await m_deps.loadRoster();
        if (m_disposed) {
            co_return;
        }
        // Replaced only after a successful load; on failure the earlier roster, possibly empty,
        // stays in use.
        m_roster = std::move(members);
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("群成员名单取不到（只影响显示名字）：") + callErrorText(e));
    }
}

void GroupCallController::sync()
{
    if (m_disposed) {
        return;
    }
    // Runs before the view is rebuilt and emitted, so a departure toast comes ahead of the
    // matching viewChanged.
    noteDepartures();
    const SfuRoomView& room = m_room->view();
    const auto firstSharer = std::find_if(room.participants.begin(), room.participants.end(),
        [](const SfuParticipant& p) { return p.sharing; });
    // The shown share stays only while its publisher is the first sharer in room order.
    if (firstSharer == room.participants.end()
        || (m_shownScreen && m_shownScreen->userId != firstSharer->userId)) {
        m_shownScreen.reset();
    }
    GroupCallView next;
    next.phase = room.phase;
    next.members = groupCallMembersOf(room, m_roster, m_room->selfId(), m_microphoneEnabled);
    next.activeSpeaker = room.activeSpeaker;
    next.screenMedia = m_shownScreen;
    next.microphoneEnabled = m_microphoneEnabled;
    next.micPublished = room.micPublished;
    next.micPublishPending = room.micPublishPending;
    // Derived from next.members, so the members must be filled in first.
    next.sharer = groupCallSharerAmong(next.members);
    next.screenSharing = room.screenSharing;
    next.canShareScreen = true;
    next.inPip = false;
    next.error = room.error;
    m_view = std::move(next);
    Q_EMIT viewChanged(m_view);
}

void GroupCallController::noteDepartures()
{
    // Outside the joined phase (a rebuild, a leave) nobody is reported.
    if (m_disposed || m_room->view().phase != SfuRoomPhase::joined) {
        return;
    }
    // Maps each known id to whether that user is in the call. Roster ids go in as absent, then
    // participants are marked present: roster a, b with participants b, c gives a false, b true, c
    // true. If b and c leave, b turns false and c disappears from the list, and both count as
    // departures below.
    QList<QPair<QString, bool>> presence;
    const auto put = [&presence](const QString& id, bool in) {
        for (auto& entry : presence) {
            if (entry.first == id) {
                entry.second = in;
                return;
            }
        }
        presence.append({ id, in });
    };
    for (const GroupMember& m : std::as_const(m_roster)) {
        put(m.id, false);
    }
    for (const SfuParticipant& p : m_room->view().participants) {
        put(p.userId, true);
    }
    for (const auto& [id, wasIn] : std::as_const(m_lastPresence)) {
        if (!wasIn || id == m_room->selfId()) {
            continue;
        }
        const auto now = std::find_if(presence.begin(), presence.end(),
            [&id](const QPair<QString, bool>& e) { return e.first == id; });
        if (now == presence.end() || !now->second) {
            if (m_deps.namedToast) {
                m_deps.namedToast(QStringLiteral("group.callMemberLeft"), nameOfUser(id));
            }
        }
    }
    // Updated only in the joined phase, so after a rebuild the comparison is with the last joined
    // state, and somebody who left in between is reported then.
    m_lastPresence = std::move(presence);
}

QString GroupCallController::nameOfUser(const QString& userId) const
{
    QString name;
    for (const GroupMember& m : m_roster) {
        if (m.id == userId) {
            name = m.displayName; // a repeated id keeps its last value
        }
    }
    // An id outside the roster gives an empty name, which namedToast takes as the generic user.
    return name;
}

void GroupCallController::onIncoming(const SfuIncomingMedia& media)
{
    if (m_disposed || media.trackName != u"screen") {
        return;
    }
    // The newest screen replaces the shown one, but sync() keeps it only if its publisher is the
    // first sharer in the room's view.
    m_shownScreen = media;
    sync();
}

void GroupCallController::onDropped(const SfuIncomingMedia& media)
{
    // The stream id must match, so the late end of an earlier stream does not remove the share now
    // on show.
    if (m_disposed || media.trackName != u"screen" || !m_shownScreen
        || m_shownScreen->streamId != media.streamId) {
        return;
    }
    m_shownScreen.reset();
    sync();
    if (m_deps.namedToast) {
        m_deps.namedToast(QStringLiteral("group.callShareLost"), nameOfUser(media.userId));
    }
}

OwnedTask<> GroupCallController::toggleMicrophone()
{
    if (m_disposed) {
        co_return;
    }
    // The flag changes only after the room has accepted the new state, so a failed switch leaves
    // both the view and the next toggle as they were.
    const bool wanted = !m_microphoneEnabled;
    try {
        co_await m_room->setMicrophoneEnabled(wanted);
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("开关麦克风失败：") + callErrorText(e));
        if (m_deps.toast) {
            m_deps.toast(QStringLiteral("group.callMicFailed"));
        }
        co_return;
    }
    m_microphoneEnabled = wanted;
    sync();
}

QCoro::Task<> GroupCallController::toggleScreenShare(
    std::optional<QString> sourceId, bool withAudio)
{
    if (m_disposed) {
        co_return;
    }
    // A copy, because sync() may replace m_view while this coroutine waits.
    const GroupCallView current = m_view;
    // Checked before the sharer, so that the user's own share is stopped and not reported as taken
    // by someone.
    if (current.screenSharing) {
        co_await stopScreenShare();
        co_return;
    }
    if (!current.canShareScreen) {
        co_return;
    }
    const auto toast = [this](const char* key) {
        if (m_deps.toast) {
            m_deps.toast(QString::fromUtf8(key));
        }
    };
    if (current.sharer) {
        toast("group.callShareTaken");
        co_return;
    }
    bool allowed = false;
    try {
        allowed = co_await m_room->localMedia().requestScreenSharePermission();
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("请求投屏授权失败：") + callErrorText(e));
        toast("call.shareFailed");
        co_return;
    }
    if (!allowed) {
        toast("call.shareRefused");
        co_return;
    }
    // The permission request may stay open for long, so this reads the live m_view and not the
    // copy: the call may have ended or be rebuilding by now.
    if (m_disposed || m_view.phase != SfuRoomPhase::joined) {
        co_return;
    }
    try {
        co_await m_room->startScreenShare(sourceId.value_or(QString()), withAudio);
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("共享屏幕失败：") + callErrorText(e));
        toast("call.shareFailed");
        co_return;
    }
    sync();
}

QCoro::Task<> GroupCallController::stopScreenShare()
{
    try {
        co_await m_room->stopScreenShare();
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("停止共享失败：") + callErrorText(e));
        if (m_deps.toast) {
            m_deps.toast(QStringLiteral("call.shareFailed"));
        }
    }
    // Runs after a failure too, so the view shows whatever the room now reports.
    sync();
}

QCoro::Task<> GroupCallController::hangup()
{
    if (m_disposed) {
        co_return;
    }
    // Freed before the wait, so the hub no longer points at a room that is being left.
    releaseHub();
    try {
        co_await m_room->leave();
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("退出时关会话失败（忽略）：") + callErrorText(e));
    }
    // Reached even when leave() threw, since the record depends only on what lastLeave() holds.
    co_await writeCallRecord();
    if (!m_disposed) {
        sync();
    }
}

QCoro::Task<> GroupCallController::dispose()
{
    if (m_disposed) {
        co_return;
    }
    // Set before the first wait: suspended actions see it when they resume, and sync() does
    // nothing from here on. The disconnect then keeps signals from the room's own disposal away
    // from this object.
    m_disposed = true;
    disconnect(m_room.get(), nullptr, this, nullptr);
    releaseHub();
    co_await m_room->dispose();
    // A call that was never hung up still writes its record when the leave inside announced.
    co_await writeCallRecord();
}

QCoro::Task<> GroupCallController::writeCallRecord()
{
    if (m_recordWritten) {
        co_return;
    }
    const std::optional<SfuLeaveResult> reply = m_room->lastLeave();
    // The server announces only to the leave that empties the room.
    if (!reply || !reply->announce) {
        co_return;
    }
    // Set before the write is awaited, so hangup() and dispose() overlapping cannot write two
    // records. It also means that a failed write is not tried again.
    m_recordWritten = true;
    if (reply->participants <= 1) {
        sfuLog(QStringLiteral("只有我一个人进过房间，不留通话记录"));
        co_return;
    }
    if (!m_deps.writeRecord) {
        co_return;
    }
    try {
        co_await m_deps.writeRecord(reply->participants, reply->duration);
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("落通话记录失败（忽略）：") + callErrorText(e));
    }
}

} // namespace vt
