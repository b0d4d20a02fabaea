#include "features/group_call/group_call_page_controller.h"

#include "core/format/call_duration.h"
#include "core/i18n/app_i18n.h"
#include "core/ui/dialogs.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/outside_text.h"
#include "core/util/plain_task.h"
#include "core/util/spawn.h"
#include "domain/group_call/group_call_presence_tracker.h"
#include "domain/group_call/group_call_session_host.h"
#include "features/group_call/group_call_diagnostics_model.h"
#include "features/group_call/group_call_page_turn.h"
#include "features/group_call/group_call_stage.h"

#include <QColor>

namespace vt {

namespace {

const QString kPageTag = QStringLiteral("[群通话]");
constexpr qint64 kTickMs = 1000;

QVariantMap memberMap(const GroupCallMember& m, const AppI18n& i18n)
{
    return { { QStringLiteral("userId"), m.userId },
        { QStringLiteral("name"), groupCallNameOf(m, i18n) },
        { QStringLiteral("avatar"), m.avatar }, { QStringLiteral("inCall"), m.inCall },
        { QStringLiteral("micOn"), m.micOn }, { QStringLiteral("sharing"), m.sharing } };
}

// Key focus goes back to the page once a sheet over it has closed, so Escape reaches it.
void focusBack(const QPointer<QQuickItem>& page)
{
    if (page && page->isVisible()) {
        page->forceActiveFocus();
    }
}

QVariantMap stripMap(const std::optional<GroupCallSpeakerStrip>& strip)
{
    if (!strip) {
        return {};
    }
    return { { QStringLiteral("height"), strip->height },
        { QStringLiteral("avatar"), strip->avatar } };
}

} // namespace

GroupCallPageController::GroupCallPageController(
    GroupCallPageServices services, QString conversationId, QString name, QObject* parent)
    : QObject(parent)
    , m_s(std::move(services))
    , m_conversationId(std::move(conversationId))
    , m_name(std::move(name))
    , m_members(this)
    , m_inCall(this)
    , m_others(this)
    , m_screenVideo(this)
{
    connect(&m_s.host, &GroupCallSessionHost::changed, this, &GroupCallPageController::sync);
    connect(&m_s.i18n, &AppI18n::changed, this, &GroupCallPageController::sync);
    sync();
    // Plain on purpose (see open): a page gone meanwhile undoes its opening.
    spawn(this, open(), kPageTag, QStringLiteral("打开群通话页"));
    // Once the page stands, this conversation's live-call entry and invitation go.
    QMetaObject::invokeMethod(
        this, [this] { m_s.presence.onJoinedRoom(m_conversationId); }, Qt::QueuedConnection);
}

GroupCallPageController::~GroupCallPageController()
{
    // The call runs on without its page; another page that holds it open stays open.
    if (m_holdsCall && m_s.turn.closed()) {
        m_s.host.closePage();
    }
}

GroupCallSession* GroupCallPageController::session() const
{
    return m_s.host.sessionFor(m_conversationId);
}

QCoro::Task<> GroupCallPageController::open()
{
    // No permission to ask for on this platform: the microphone is always allowed.
    // A plain task: when the page goes while the host opens it, the opening is undone here.
    QPointer<GroupCallPageController> self(this);
    GroupCallSessionHost& host = m_s.host;
    GroupCallPageTurn& turn = m_s.turn;
    GroupCallSession* joined = co_await host.openPage(m_conversationId, m_name);
    if (!self) {
        // The page went while the host was opening it: it is closed again, unless another
        // page holds the call open.
        if (joined && !turn.anyOpen()) {
            host.closePage();
        }
        co_return;
    }
    m_opened = true;
    // A refused page never opened anything: it closes nothing either.
    if (joined) {
        m_holdsCall = true;
        turn.opened();
    }
    sync();
}

void GroupCallPageController::sync()
{
    const GroupCallSession* s = session();
    if (!s) {
        m_view = GroupCallView {};
        leaveIfCallOver();
    } else {
        m_view = s->view();
    }
    if (m_view.phase == SfuRoomPhase::joined || m_view.phase == SfuRoomPhase::rebuilding) {
        m_wasLive = true;
    } else if (m_view.phase == SfuRoomPhase::joining || m_view.phase == SfuRoomPhase::idle) {
        m_wasLive = false;
    }
    QList<GroupCallMemberRow> all;
    QList<GroupCallMemberRow> inCall;
    for (const GroupCallMember& m : m_view.members) {
        all << groupCallMemberRow(m, m_s.i18n);
        if (m.inCall) {
            inCall << all.constLast();
        }
    }
    const GroupCallStageChoice choice = chooseGroupCallStage(m_view);
    m_stage = groupCallStageName(choice.layout);
    QList<GroupCallMemberRow> others;
    if (choice.speaker) {
        m_speaker = memberMap(*choice.speaker, m_s.i18n);
        for (const GroupCallMemberRow& row : inCall) {
            if (row.member.userId != choice.speaker->userId) {
                others << row;
            }
        }
    } else {
        m_speaker.clear();
    }
    m_members.setRows(all);
    m_inCall.setRows(inCall);
    m_others.setRows(others);
    m_screenVideo.show(s ? &s->controller().room() : nullptr,
        m_view.screenMedia ? m_view.screenMedia->mid : QString());
    followTimer();
    Q_EMIT changed();
}

void GroupCallPageController::followTimer()
{
    // The header's duration advances once a second while the call is joined.
    if (!joined()) {
        m_ticker.reset();
        return;
    }
    if (!m_ticker) {
        m_ticker = m_s.clock.createTimer(this);
        connect(m_ticker.get(), &ClockTimer::timeout, this, &GroupCallPageController::changed);
        m_ticker->start(kTickMs);
    }
}

void GroupCallPageController::leaveIfCallOver()
{
    // Only a page that had opened closes itself, once, when its call is no longer held.
    if (!m_opened || m_leaving) {
        return;
    }
    m_leaving = true;
    closeSoon();
}

void GroupCallPageController::closeSoon()
{
    // After the current step, so the page is never taken away inside its own handler.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_s.close) {
                m_s.close();
            }
        },
        Qt::QueuedConnection);
}

QString GroupCallPageController::phase() const
{
    return sfuRoomPhaseName(m_view.phase);
}

QString GroupCallPageController::title() const
{
    return outside::shownName(m_name);
}

QString GroupCallPageController::subtitle() const
{
    switch (m_view.phase) {
    case SfuRoomPhase::joined: {
        const int people = m_inCall.count();
        QString text = m_s.i18n.t(people == 1 ? QStringLiteral("group.callPeople.one")
                                              : QStringLiteral("group.callPeople"),
            { { QStringLiteral("n"), QString::number(people) } });
        const GroupCallSession* s = session();
        const qint64 seconds = s ? s->elapsedMs() / 1000 : 0;
        if (seconds > 0) {
            text += QStringLiteral(" · ") + format::formatCallDuration(seconds);
        }
        return text;
    }
    case SfuRoomPhase::rebuilding:
        return m_s.i18n.t(QStringLiteral("group.callReconnecting"));
    case SfuRoomPhase::failed:
        return m_s.i18n.t(QStringLiteral("group.callNotConnected"));
    default:
        return m_s.i18n.t(QStringLiteral("group.callJoining"));
    }
}

QString GroupCallPageController::failedTitle() const
{
    return m_s.i18n.t(
        m_wasLive ? QStringLiteral("group.callLost") : QStringLiteral("group.callFailed"));
}

QString GroupCallPageController::failedReason() const
{
    if (m_view.error.isEmpty()) {
        return {};
    }
    // The room's reasons are written in simplified Chinese: shown as they stand only to
    // those who read it, a translated general reason to everyone else.
    if (m_s.i18n.code() == u"zh-Hans") {
        return m_view.error;
    }
    return m_s.i18n.t(QStringLiteral("group.callFailedReason"));
}

bool GroupCallPageController::micNotPublished() const
{
    return joined() && !m_view.micPublished && !m_view.micPublishPending;
}

bool GroupCallPageController::otherSharing() const
{
    return m_view.sharer.has_value() && !m_view.screenSharing;
}

QString GroupCallPageController::sharerName() const
{
    if (!m_view.screenMedia) {
        return {};
    }
    for (const GroupCallMember& m : m_view.members) {
        if (m.userId == m_view.screenMedia->userId) {
            return groupCallNameOf(m, m_s.i18n);
        }
    }
    return m_s.i18n.t(QStringLiteral("group.user"));
}

void GroupCallPageController::toggleMicrophone()
{
    GroupCallSession* s = session();
    if (!s || !joined()) {
        return;
    }
    GroupCallController& controller = s->controller();
    spawn(controller.toggleMicrophone(), kPageTag, QStringLiteral("切换麦克风"));
}

QCoro::QmlTask GroupCallPageController::toggleScreenShare(QQuickItem* context)
{
    return plainTask(shareScreen(QPointer<QQuickItem>(context)));
}

OwnedTask<> GroupCallPageController::shareScreen(QPointer<QQuickItem> context)
{
    GroupCallSession* s = session();
    if (!s || !joined()) {
        co_return;
    }
    // The call's controller may end before the page does.
    QPointer<GroupCallController> controller(&s->controller());
    if (m_view.screenSharing || m_view.sharer) {
        // Stops my share, or is refused because another member shares.
        co_await controller->toggleScreenShare(std::nullopt, false);
        co_return;
    }
    if (m_picking) {
        co_return;
    }
    m_picking = true;
    // A pick that arrives after the page went is dropped.
    const std::optional<GroupCallShareChoice> choice = co_await m_s.pickScreen(context);
    m_picking = false;
    focusBack(context);
    if (!choice || !context || !controller) {
        co_return;
    }
    // A share starts only from a source the user picked.
    if (!choice->sourceId || choice->sourceId->isEmpty()) {
        log::line(QStringLiteral("[群通话] 没有可共享的屏幕或窗口，不共享"));
        co_return;
    }
    const std::optional<QString> sourceId = choice->sourceId;
    const bool withAudio = choice->withAudio;
    co_await controller->toggleScreenShare(sourceId, withAudio);
}

void GroupCallPageController::hangup()
{
    if (m_leaving) {
        return;
    }
    m_leaving = true;
    // The host drops the session at once; its controller leaves the room meanwhile. Plain: a
    // sign-out and the next join wait on the same end and count on it finishing.
    GroupCallSessionHost& host = m_s.host;
    spawn(&host, host.end(), kPageTag, QStringLiteral("挂断群通话"));
    closeSoon();
}

void GroupCallPageController::back()
{
    // Unlike hang-up, the call is left as it is: the page closes on the host when it goes.
    // Its own flag: a back with no page under this one leaves the hang-up working.
    if (m_leaving || m_closing) {
        return;
    }
    m_closing = true;
    closeSoon();
}

void GroupCallPageController::retry()
{
    GroupCallSession* s = session();
    if (!s || m_view.phase != SfuRoomPhase::failed) {
        return;
    }
    GroupCallController& controller = s->controller();
    spawn(controller.start(), kPageTag, QStringLiteral("重新加入群通话"));
}

QCoro::QmlTask GroupCallPageController::openMembers(QQuickItem* context)
{
    return showMembers(QPointer<QQuickItem>(context));
}

QCoro::Task<> GroupCallPageController::showMembers(QPointer<QQuickItem> context)
{
    if (!context || !session()) {
        co_return;
    }
    SheetOptions options;
    options.isScrollControlled = true;
    options.topRadius = 12;
    const QVariantMap properties { { QStringLiteral("controller"), QVariant::fromValue(this) } };
    const QUrl sheet(QStringLiteral("qrc:/qt/qml/Vantorell/GroupCall/GroupCallMembersSheet.qml"));
    co_await m_s.dialogs.showAppSheet(context, sheet, properties, QColor(Qt::white), options);
    focusBack(context);
}

QCoro::QmlTask GroupCallPageController::openDiagnostics(QQuickItem* context)
{
    return showDiagnostics(QPointer<QQuickItem>(context));
}

QCoro::Task<> GroupCallPageController::showDiagnostics(QPointer<QQuickItem> context)
{
    GroupCallSession* s = session();
    if (!context || !s) {
        co_return;
    }
    // The sheet's model goes with the sheet, not with the page or the call.
    auto* model = new GroupCallDiagnosticsModel(s->controller().room(), m_s.i18n, m_s.notices);
    QPointer<GroupCallDiagnosticsModel> sheetModel(model);
    SheetOptions options;
    options.isScrollControlled = true;
    options.topRadius = 12;
    const QVariantMap properties { { QStringLiteral("model"), QVariant::fromValue(model) } };
    const QUrl sheet(
        QStringLiteral("qrc:/qt/qml/Vantorell/GroupCall/GroupCallDiagnosticsSheet.qml"));
    co_await m_s.dialogs.showAppSheet(context, sheet, properties, QColor(Qt::white), options);
    focusBack(context);
    if (sheetModel) {
        sheetModel->deleteLater();
    }
}

int GroupCallPageController::wallColumns(int members) const
{
    return groupCallWallColumns(members);
}

QVariantMap GroupCallPageController::desktopWall(double width, int members) const
{
    const GroupCallDesktopWall wall = groupCallDesktopWall(width, members);
    return { { QStringLiteral("columns"), wall.columns },
        { QStringLiteral("sidePadding"), wall.sidePadding } };
}

QVariantMap GroupCallPageController::narrowStrip(double stageHeightUnits) const
{
    return stripMap(groupCallNarrowStrip(stageHeightUnits));
}

QVariantMap GroupCallPageController::desktopStrip(double stageHeightPx, int others) const
{
    return stripMap(groupCallDesktopStrip(stageHeightPx, others));
}

} // namespace vt
