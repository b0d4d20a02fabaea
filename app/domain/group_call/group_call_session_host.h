#pragma once

#include "core/util/owned_task.h"
#include "domain/group_call/group_call_controller.h"
#include "domain/group_call/sfu_flight.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vt {

class Clock;
class MemoryRelease;

// One running group call: its controller, the conversation it belongs to and when it first
// joined. Ended once; afterwards it tells nobody anything.
class GroupCallSession : public QObject {
    Q_OBJECT
public:
    GroupCallSession(std::unique_ptr<GroupCallController> controller, QString conversationId,
        QString name, Clock& clock, GroupCallRoomSlot* hub);
    ~GroupCallSession() override;

    [[nodiscard]] GroupCallController& controller() const { return *m_controller; }
    [[nodiscard]] const QString& conversationId() const { return m_conversationId; }
    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] const GroupCallView& view() const { return m_controller->view(); }
    [[nodiscard]] bool failed() const { return view().phase == SfuRoomPhase::failed; }
    [[nodiscard]] std::optional<qint64> joinedAtMs() const { return m_joinedAtMs; }
    [[nodiscard]] qint64 elapsedMs() const; // 0 before the first joined view
    [[nodiscard]] int memberCount() const { return int(view().inCallMembers().size()); }
    [[nodiscard]] bool hasEnded() const { return m_ended; }

    QCoro::Task<> end();

Q_SIGNALS:
    void changed();

private:
    void sync();

    std::unique_ptr<GroupCallController> m_controller;
    QString m_conversationId;
    QString m_name;
    Clock& m_clock;
    GroupCallRoomSlot* m_hub;
    std::optional<qint64> m_joinedAtMs;
    bool m_ended = false;
};

struct GroupCallSessionHostDeps {
    // A new, unstarted controller for a group conversation ("group-<id>") and its name.
    std::function<std::unique_ptr<GroupCallController>(
        const QString& conversationId, const QString& name)>
        makeController;
    Clock& clock;
    // Whether a one-to-one call is active (neither idle nor ended).
    std::function<bool()> oneToOneActive;
    // Whether the conversation is a group this account knows.
    std::function<QCoro::Task<bool>(QString conversationId)> knownGroup;
    GroupCallRoomSlot* hub = nullptr;
    // Told once an ended call's session is gone: its pipelines and buffers are freed heap that
    // the allocator would otherwise keep.
    MemoryRelease* memory = nullptr;
};

// The one holder of the process's group call: at most one session, which outlives its page.
class GroupCallSessionHost : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool pageOpen READ pageOpen NOTIFY changed)
public:
    explicit GroupCallSessionHost(GroupCallSessionHostDeps deps, QObject* parent = nullptr);
    ~GroupCallSessionHost() override;

    [[nodiscard]] GroupCallSession* session() const { return m_session.get(); }
    [[nodiscard]] GroupCallSession* sessionFor(const QString& conversationId) const;
    [[nodiscard]] bool pageOpen() const { return m_pageOpen; }
    [[nodiscard]] bool busy() const { return m_session != nullptr; }

    // Called by the group-call page when it opens; none when the page may not join. Both give
    // none when the host goes meanwhile.
    QCoro::Task<GroupCallSession*> openPage(QString conversationId, QString name);
    QCoro::Task<GroupCallSession*> join(QString conversationId, QString name);
    void closePage();
    // Drops the current session and returns once it has left its room and been released,
    // together with any session still leaving from an earlier end.
    QCoro::Task<> end();
    // Sessions dropped whose leave has not finished yet.
    [[nodiscard]] int endingCount() const;

    // The one-to-one call's view state changed.
    void oneToOneChanged();

Q_SIGNALS:
    // At most once per turn of the event loop.
    void changed();
    void busyChanged(bool busy);

private:
    void notifySoon();
    void onSessionChanged();
    void endIfNobodyWatching();
    void setSession(std::unique_ptr<GroupCallSession> session);
    void spawnEnd();
    OwnedTask<GroupCallSession*> doOpenPage(QString conversationId, QString name);
    OwnedTask<GroupCallSession*> doJoin(QString conversationId, QString name);

    GroupCallSessionHostDeps m_deps;
    std::unique_ptr<GroupCallSession> m_session;
    // One per dropped session until its leave has finished; any number of ends await them.
    std::vector<sfu_detail::Flight<bool>> m_endings;
    bool m_pageOpen = false;
    bool m_notifyScheduled = false;
};

} // namespace vt
