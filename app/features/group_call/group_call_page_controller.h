#pragma once

#include "core/util/owned_task.h"
#include "domain/group_call/group_call_view.h"
#include "features/group_call/group_call_member_model.h"
#include "features/group_call/group_call_screen_video.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroQmlTask>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

class AppI18n;
class Clock;
class ClockTimer;
class Dialogs;
class GroupCallPageTurn;
class GroupCallPresenceTracker;
class GroupCallSession;
class GroupCallSessionHost;
class NoticeBus;

// What the screen-share picker answered: the picked source ("" or none: nothing to pick
// from) and whether the computer's sound goes too.
struct GroupCallShareChoice {
    std::optional<QString> sourceId;
    bool withAudio = false;
};
// Opens the screen-share picker over the item; none when it was dismissed.
using GroupCallSharePicker
    = std::function<QCoro::Task<std::optional<GroupCallShareChoice>>(QQuickItem* context)>;

// What the group-call page works with.
struct GroupCallPageServices {
    GroupCallSessionHost& host;
    GroupCallPresenceTracker& presence;
    GroupCallSharePicker pickScreen;
    Dialogs& dialogs;
    AppI18n& i18n;
    NoticeBus& notices;
    Clock& clock;
    GroupCallPageTurn& turn;
    // Takes the page off the screen (when there is a page under it).
    std::function<void()> close;
};

// The group-call page's side of the one running group call: it opens the page on the session
// host (joining when no call runs for the conversation), publishes the session's view in the
// words the page uses, drives the call's controller, and closes the page once when the host
// stops holding this conversation's call. Lives as long as the page; when it goes the page is
// closed on the host and the call runs on.
class GroupCallPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the group-call route")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString conversationId READ conversationId CONSTANT)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY changed)
    // "idle", "joining", "joined", "rebuilding", "leaving" or "failed"
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(bool joined READ joined NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // Joined while my microphone is neither published nor being published.
    Q_PROPERTY(bool micNotPublished READ micNotPublished NOTIFY changed)
    Q_PROPERTY(bool microphoneEnabled READ microphoneEnabled NOTIFY changed)
    Q_PROPERTY(bool canShareScreen READ canShareScreen NOTIFY changed)
    Q_PROPERTY(bool screenSharing READ screenSharing NOTIFY changed)
    // Another member shares a screen and I do not.
    Q_PROPERTY(bool otherSharing READ otherSharing NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // The failed view's heading and the reason under it, in the user's language: a call that
    // was live says its connection is lost, a join that never got there says it could not.
    Q_PROPERTY(QString failedTitle READ failedTitle NOTIFY changed)
    Q_PROPERTY(QString failedReason READ failedReason NOTIFY changed)
    Q_PROPERTY(int inCallCount READ inCallCount NOTIFY changed)
    // "screen", "myScreen", "speaker" or "wall"
    Q_PROPERTY(QString stage READ stage NOTIFY changed)
    // The speaker view's member: userId, name, avatar, inCall, micOn, sharing.
    Q_PROPERTY(QVariantMap speaker READ speaker NOTIFY changed)
    // The shown remote share's sharer.
    Q_PROPERTY(QString sharerName READ sharerName NOTIFY changed)
    // The shown remote share's pictures, for the stage's video view ("screen").
    Q_PROPERTY(vt::CallVideoSource* screenVideo READ screenVideo CONSTANT)
    Q_PROPERTY(vt::GroupCallMemberModel* members READ members CONSTANT)
    Q_PROPERTY(vt::GroupCallMemberModel* inCallMembers READ inCallMembers CONSTANT)
    // The in-call members other than the speaker.
    Q_PROPERTY(vt::GroupCallMemberModel* others READ others CONSTANT)
public:
    GroupCallPageController(GroupCallPageServices services, QString conversationId, QString name,
        QObject* parent = nullptr);
    ~GroupCallPageController() override;

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString conversationId() const { return m_conversationId; }
    [[nodiscard]] bool hasSession() const { return session() != nullptr; }
    [[nodiscard]] QString phase() const;
    [[nodiscard]] bool joined() const { return m_view.phase == SfuRoomPhase::joined; }
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] bool micNotPublished() const;
    [[nodiscard]] bool microphoneEnabled() const { return m_view.microphoneEnabled; }
    [[nodiscard]] bool canShareScreen() const { return m_view.canShareScreen; }
    [[nodiscard]] bool screenSharing() const { return m_view.screenSharing; }
    [[nodiscard]] bool otherSharing() const;
    [[nodiscard]] QString error() const { return m_view.error; }
    [[nodiscard]] QString failedTitle() const;
    [[nodiscard]] QString failedReason() const;
    [[nodiscard]] int inCallCount() const { return m_inCall.count(); }
    [[nodiscard]] QString stage() const { return m_stage; }
    [[nodiscard]] QVariantMap speaker() const { return m_speaker; }
    [[nodiscard]] QString sharerName() const;
    [[nodiscard]] CallVideoSource* screenVideo() { return &m_screenVideo; }
    [[nodiscard]] GroupCallMemberModel* members() { return &m_members; }
    [[nodiscard]] GroupCallMemberModel* inCallMembers() { return &m_inCall; }
    [[nodiscard]] GroupCallMemberModel* others() { return &m_others; }
    [[nodiscard]] bool opened() const { return m_opened; }
    [[nodiscard]] bool leaving() const { return m_leaving; }

    Q_INVOKABLE void toggleMicrophone();
    // While I share, or another member shares: asks the controller (which stops my share or
    // refuses). Otherwise the picker over `context`, and the pick is shared.
    Q_INVOKABLE QCoro::QmlTask toggleScreenShare(QQuickItem* context);
    // Ends the call and closes the page, once.
    Q_INVOKABLE void hangup();
    // The system back (Escape, the Back key): closes the page, once; the call runs on and
    // the mini bar shows it.
    Q_INVOKABLE void back();
    // Joins the room anew after a failure.
    Q_INVOKABLE void retry();
    Q_INVOKABLE QCoro::QmlTask openMembers(QQuickItem* context);
    Q_INVOKABLE QCoro::QmlTask openDiagnostics(QQuickItem* context);

    // The stage's sizes (see group_call_stage.h), for the layouts.
    Q_INVOKABLE int wallColumns(int members) const;
    // { columns, sidePadding }
    Q_INVOKABLE QVariantMap desktopWall(double width, int members) const;
    // { height, avatar }, empty when there is no strip.
    Q_INVOKABLE QVariantMap narrowStrip(double stageHeightUnits) const;
    Q_INVOKABLE QVariantMap desktopStrip(double stageHeightPx, int others) const;

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] GroupCallSession* session() const;
    QCoro::Task<> open();
    OwnedTask<> shareScreen(QPointer<QQuickItem> context);
    QCoro::Task<> showMembers(QPointer<QQuickItem> context);
    QCoro::Task<> showDiagnostics(QPointer<QQuickItem> context);
    void sync();
    void leaveIfCallOver();
    void closeSoon();
    void followTimer();

    GroupCallPageServices m_s;
    QString m_conversationId;
    QString m_name;
    GroupCallView m_view;
    QString m_stage = QStringLiteral("wall");
    QVariantMap m_speaker;
    GroupCallMemberModel m_members;
    GroupCallMemberModel m_inCall;
    GroupCallMemberModel m_others;
    GroupCallScreenVideo m_screenVideo;
    std::unique_ptr<ClockTimer> m_ticker;
    bool m_opened = false;
    bool m_holdsCall = false; // opened the call on the host
    bool m_leaving = false;
    bool m_closing = false; // the system back asked to close the page
    bool m_picking = false;
    bool m_wasLive = false; // the call got as far as joined since its last join began
};

} // namespace vt
