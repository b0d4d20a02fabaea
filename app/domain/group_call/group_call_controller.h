#pragma once

#include "core/util/owned_task.h"
#include "data/model/group_member.h"
#include "domain/group_call/group_call_room_slot.h"
#include "domain/group_call/group_call_view.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

class SfuRoom;

struct GroupCallControllerDeps {
    std::function<QCoro::Task<QList<GroupMember>>()> loadRoster;
    std::function<void(const QString& key)> toast;
    // `name` "" stands for the generic user.
    std::function<void(const QString& key, const QString& name)> namedToast;
    std::function<QCoro::Task<>(qint64 participants, qint64 seconds)> writeRecord;
    GroupCallRoomSlot* hub = nullptr; // optional
};

// One group call on the screen side: the room's view joined with the group's roster, the
// user's actions, the departure notes and the call record.
class GroupCallController : public QObject {
    Q_OBJECT
public:
    GroupCallController(QString name, std::unique_ptr<SfuRoom> room, GroupCallControllerDeps deps,
        QObject* parent = nullptr);
    ~GroupCallController() override;

    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] SfuRoom& room() const { return *m_room; }
    [[nodiscard]] const GroupCallView& view() const { return m_view; }
    [[nodiscard]] bool isDisposed() const { return m_disposed; }

    OwnedTask<> start();
    OwnedTask<> toggleMicrophone();
    QCoro::Task<> toggleScreenShare(std::optional<QString> sourceId, bool withAudio);
    QCoro::Task<> hangup();
    QCoro::Task<> dispose();

Q_SIGNALS:
    void viewChanged(const vt::GroupCallView& view);

private:
    void sync();
    void noteDepartures();
    void onIncoming(const SfuIncomingMedia& media);
    void onDropped(const SfuIncomingMedia& media);
    OwnedTask<> loadRoster();
    QCoro::Task<> stopScreenShare();
    QCoro::Task<> writeCallRecord();
    void releaseHub();
    [[nodiscard]] QString nameOfUser(const QString& userId) const;

    QString m_name;
    std::unique_ptr<SfuRoom> m_room;
    GroupCallControllerDeps m_deps;
    // The hub is a service: a controller released late (after its session ended) may outlive it.
    QPointer<QObject> m_hubAlive;
    bool m_hubIsObject = false;
    GroupCallView m_view;
    bool m_microphoneEnabled = true;
    QList<GroupMember> m_roster; // empty until loaded
    QList<QPair<QString, bool>> m_lastPresence; // in presence order
    std::optional<SfuIncomingMedia> m_shownScreen;
    bool m_attached = false;
    bool m_disposed = false;
    bool m_recordWritten = false;
};

} // namespace vt
