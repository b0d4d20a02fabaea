#include "domain/group_call/group_call_session_host.h"

#include "core/util/clock.h"
#include "core/util/memory_release.h"
#include "core/util/plain_task.h"
#include "core/util/spawn.h"
#include "data/sfu/sfu_log.h"
#include "domain/group_call/sfu_room.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace vt {

namespace {

// "group-" followed by a non-empty group id.
bool isGroupConversationId(const QString& conversationId)
{
    static const QString prefix = QStringLiteral("group-");
    return conversationId.startsWith(prefix) && conversationId.size() > prefix.size();
}

// Ends a dropped session and releases it; its failures stay here, so that whoever awaits
// this leave (a sign-out, the next join) is not failed by another caller's call.
QCoro::Task<bool> finishSession(
    std::unique_ptr<GroupCallSession> ending, QPointer<MemoryRelease> memory)
{
    try {
        co_await ending->end();
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("结束群通话失败：") + QString::fromUtf8(e.what()));
    }
    // Released once the coroutines that still point at it have returned; then the heap the
    // call used goes back.
    GroupCallSession* gone = ending.release();
    if (memory) {
        QObject::connect(gone, &QObject::destroyed, memory, &MemoryRelease::freed);
    }
    gone->deleteLater();
    co_return true;
}

// Returns once every one of these leaves has finished. It holds nothing of the host: the
// leaves outlive it, and so does an end that waits on them (a sign-out counts on it).
QCoro::Task<> allLeft(std::vector<sfu_detail::Flight<bool>> leaving)
{
    for (const sfu_detail::Flight<bool>& flight : leaving) {
        co_await flight;
    }
}

} // namespace

GroupCallSession::GroupCallSession(std::unique_ptr<GroupCallController> controller,
    QString conversationId, QString name, Clock& clock, GroupCallRoomSlot* hub)
    : m_controller(std::move(controller))
    , m_conversationId(std::move(conversationId))
    , m_name(std::move(name))
    , m_clock(clock)
    , m_hub(hub)
{
    connect(m_controller.get(), &GroupCallController::viewChanged, this, [this] { sync(); });
}

GroupCallSession::~GroupCallSession() = default;

qint64 GroupCallSession::elapsedMs() const
{
    if (!m_joinedAtMs) {
        return 0;
    }
    // A clock set back counts as no time.
    return std::max<qint64>(0, m_clock.nowMs() - *m_joinedAtMs);
}

void GroupCallSession::sync()
{
    if (m_ended) {
        return;
    }
    // Set once: a later rebuild and re-join does not move it.
    if (!m_joinedAtMs && view().phase == SfuRoomPhase::joined) {
        m_joinedAtMs = m_clock.nowMs();
    }
    Q_EMIT changed();
}

QCoro::Task<> GroupCallSession::end()
{
    if (m_ended) {
        co_return;
    }
    m_ended = true;
    disconnect(m_controller.get(), nullptr, this, nullptr);
    if (m_hub && m_hub->currentRoom() == &m_controller->room()) {
        m_hub->setCurrentRoom(nullptr);
    }
    try {
        co_await m_controller->hangup();
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("挂断失败（继续收尾）：") + QString::fromUtf8(e.what()));
    }
    // Leaves the room when the hang-up could not, and releases it in any case.
    co_await m_controller->dispose();
    disconnect(this, nullptr, nullptr, nullptr);
}

GroupCallSessionHost::GroupCallSessionHost(GroupCallSessionHostDeps deps, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{
}

GroupCallSessionHost::~GroupCallSessionHost() = default;

GroupCallSession* GroupCallSessionHost::sessionFor(const QString& conversationId) const
{
    return m_session && m_session->conversationId() == conversationId ? m_session.get() : nullptr;
}

QCoro::Task<GroupCallSession*> GroupCallSessionHost::openPage(QString conversationId, QString name)
{
    return plainTask<GroupCallSession*>(
        doOpenPage(std::move(conversationId), std::move(name)), nullptr);
}

OwnedTask<GroupCallSession*> GroupCallSessionHost::doOpenPage(QString conversationId, QString name)
{
    // A page without a group id, or for a conversation that is no known group, joins nothing
    // and leaves a running call alone.
    bool known = isGroupConversationId(conversationId);
    if (known && m_deps.knownGroup) {
        known = co_await m_deps.knownGroup(conversationId);
    }
    if (!known) {
        sfuLog(QStringLiteral("不是已知的群，不进群通话：") + conversationId);
        co_return nullptr;
    }
    if (!m_pageOpen) {
        m_pageOpen = true;
        notifySoon();
    }
    GroupCallSession* session = co_await doJoin(std::move(conversationId), std::move(name));
    // Ending another conversation's call cleared the flag; this page is open.
    if (!m_pageOpen) {
        m_pageOpen = true;
        notifySoon();
    }
    co_return session;
}

QCoro::Task<GroupCallSession*> GroupCallSessionHost::join(QString conversationId, QString name)
{
    return plainTask<GroupCallSession*>(
        doJoin(std::move(conversationId), std::move(name)), nullptr);
}

OwnedTask<GroupCallSession*> GroupCallSessionHost::doJoin(QString conversationId, QString name)
{
    if (GroupCallSession* running = sessionFor(conversationId)) {
        co_return running;
    }
    // The old call leaves its room and is released before the new one joins; so does a call
    // dropped just before (a one-to-one call ended it) that is still leaving.
    while (m_session || endingCount() > 0) {
        co_await end();
        if (GroupCallSession* running = sessionFor(conversationId)) {
            co_return running; // another caller joined it meanwhile
        }
    }
    auto controller = m_deps.makeController(conversationId, name);
    GroupCallController* started = controller.get();
    auto session = std::make_unique<GroupCallSession>(
        std::move(controller), conversationId, name, m_deps.clock, m_deps.hub);
    GroupCallSession* made = session.get();
    setSession(std::move(session));
    connect(made, &GroupCallSession::changed, this, &GroupCallSessionHost::onSessionChanged);
    notifySoon();
    // The join runs on while the page already shows the session's view.
    spawn(started->start(), QStringLiteral("[群通话]"), QStringLiteral("进群通话"));
    co_return made;
}

void GroupCallSessionHost::setSession(std::unique_ptr<GroupCallSession> session)
{
    const bool wasBusy = busy();
    m_session = std::move(session);
    if (wasBusy != busy()) {
        Q_EMIT busyChanged(busy());
    }
}

void GroupCallSessionHost::closePage()
{
    if (!m_pageOpen) {
        return;
    }
    m_pageOpen = false;
    notifySoon();
    endIfNobodyWatching();
}

void GroupCallSessionHost::onSessionChanged()
{
    endIfNobodyWatching();
    notifySoon();
}

void GroupCallSessionHost::endIfNobodyWatching()
{
    // A failed call stays while its page shows the failure (the user may retry there).
    if (m_session && !m_pageOpen && m_session->failed()) {
        spawnEnd();
    }
}

void GroupCallSessionHost::oneToOneChanged()
{
    if (m_session && m_deps.oneToOneActive && m_deps.oneToOneActive()) {
        spawnEnd();
    }
}

void GroupCallSessionHost::spawnEnd()
{
    // Plain: a sign-out and the next join wait on the same end and count on it finishing.
    spawn(this, end(), QStringLiteral("[群通话]"), QStringLiteral("结束群通话"));
}

QCoro::Task<> GroupCallSessionHost::end()
{
    // Dropped before anything else, so sessionFor and the busy flag change at once.
    std::unique_ptr<GroupCallSession> ending;
    ending.swap(m_session);
    m_pageOpen = false;
    std::erase_if(m_endings, [](const sfu_detail::Flight<bool>& f) { return f.done(); });
    if (ending) {
        Q_EMIT busyChanged(false);
        disconnect(ending.get(), nullptr, this, nullptr);
        notifySoon();
        const sfu_detail::Flight<bool> flight;
        m_endings.push_back(flight);
        flight.launch(finishSession(std::move(ending), m_deps.memory));
    }
    // A session dropped earlier (a one-to-one call ended it just before a sign-out) may still
    // be leaving: whoever asks to end waits for that leave too.
    co_await allLeft(m_endings);
}

int GroupCallSessionHost::endingCount() const
{
    return int(std::count_if(m_endings.cbegin(), m_endings.cend(),
        [](const sfu_detail::Flight<bool>& f) { return !f.done(); }));
}

void GroupCallSessionHost::notifySoon()
{
    if (m_notifyScheduled) {
        return;
    }
    m_notifyScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_notifyScheduled = false;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

} // namespace vt
