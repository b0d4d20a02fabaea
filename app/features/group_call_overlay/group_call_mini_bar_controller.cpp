/*
 * Keeps the texts and the place of the pill that stands for a running group call. Two independent
 * paths feed it: rebuild() takes the texts from the session host and emits changed, while
 * layout(), setHome() and dragBy() store their input and let place() compute the rectangle and
 * emit pillChanged. Both paths compare with the stored result first, so the view hears only of
 * real changes.
 */
#include "features/group_call_overlay/group_call_mini_bar_controller.h"

#include "core/format/call_duration.h"
#include "core/i18n/app_i18n.h"
#include "core/util/outside_text.h"
#include "core/util/spawn.h"
#include "domain/group_call/group_call_session_host.h"

#include <algorithm>

namespace vt {

namespace {

constexpr qreal kPillMaxWidth = 640;
constexpr qreal kPillSideRoom = 30;
constexpr qreal kPillHeight = 104;
constexpr qreal kPillLeft = 16;
constexpr qreal kPillTop = 12;

QString statusOf(const GroupCallSession& session, const AppI18n& i18n)
{
    switch (session.view().phase) {
    case SfuRoomPhase::failed:
        return i18n.t(QStringLiteral("group.callFailed"));
    case SfuRoomPhase::rebuilding:
        return i18n.t(QStringLiteral("group.callReconnecting"));
    case SfuRoomPhase::joined: {
        const int n = session.memberCount();
        QString text = i18n.t(
            n == 1 ? QStringLiteral("group.callPeople.one") : QStringLiteral("group.callPeople"),
            { { QStringLiteral("n"), n } });
        // Whole seconds only: at 999 ms the division gives 0 and the text holds just the member
        // count, at 65000 ms the duration of 65 seconds is added.
        if (const qint64 seconds = session.elapsedMs() / 1000; seconds > 0) {
            text += QStringLiteral(" · ") + format::formatCallDuration(seconds);
        }
        return text;
    }
    case SfuRoomPhase::idle:
    case SfuRoomPhase::joining:
    case SfuRoomPhase::leaving:
        break;
    }
    return i18n.t(QStringLiteral("group.callJoining"));
}

} // namespace

QRectF groupCallPillRect(
    std::optional<QPointF> position, QSizeF window, qreal unit, qreal statusBar)
{
    // With a window 400 wide and a unit of 0.5 the choice is between 385 and 320, so the pill is
    // 320 wide and x may run from 0 to 80.
    const qreal width = std::min(window.width() - kPillSideRoom * unit, kPillMaxWidth * unit);
    const qreal height = kPillHeight * unit;
    const QPointF at = position.value_or(QPointF(kPillLeft * unit, statusBar + kPillTop * unit));
    // Each upper bound raised to 0 when the pill is larger than the window.
    const qreal maxX = std::max<qreal>(0, window.width() - width);
    const qreal maxY = std::max<qreal>(0, window.height() - height);
    return { QPointF(std::clamp<qreal>(at.x(), 0, maxX), std::clamp<qreal>(at.y(), 0, maxY)),
        QSizeF(width, height) };
}

GroupCallMiniBarController::GroupCallMiniBarController(
    GroupCallSessionHost& host, GroupCallOverlayServices services, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_services(services)
{
    connect(&m_host, &GroupCallSessionHost::changed, this, &GroupCallMiniBarController::rebuild);
    // The texts are stored already translated, so a change of language has to build them again.
    connect(&m_services.i18n, &AppI18n::changed, this, &GroupCallMiniBarController::rebuild);
    rebuild();
}

void GroupCallMiniBarController::rebuild()
{
    const GroupCallSession* session = m_host.session();
    // While hidden, the texts stay empty and joined stays false, so further host changes compare
    // equal below and emit nothing.
    const bool shown = session && !m_host.pageOpen();
    QString title;
    QString status;
    bool joined = false;
    if (shown) {
        title = outside::shownName(session->name());
        if (title.isEmpty()) {
            title = m_services.i18n.t(QStringLiteral("group.call"));
        }
        status = statusOf(*session, m_services.i18n);
        joined = session->view().phase == SfuRoomPhase::joined;
    }
    if (shown == m_shown && title == m_title && status == m_status && joined == m_joined) {
        return;
    }
    m_shown = shown;
    m_title = title;
    m_status = status;
    m_joined = joined;
    Q_EMIT changed();
}

void GroupCallMiniBarController::layout(qreal width, qreal height, qreal unit, qreal statusBar)
{
    m_window = QSizeF(width, height);
    m_unit = unit;
    m_statusBar = statusBar;
    place();
}

// The stored position may lie outside the window; place() clamps only the pill. With x limited to
// 80, a drag of 50 from 80 stores 130 and leaves the pill at 80, and a drag of -10 after that
// gives 70.
void GroupCallMiniBarController::dragBy(qreal dx, qreal dy)
{
    // From where the pill stands (an edge holds it), so a drag back moves it at once.
    m_position = m_pill.topLeft() + QPointF(dx, dy);
    place();
}

// Leaves a dragged position alone: once the user has moved the pill, a new home changes its size
// but not the point it is placed from.
void GroupCallMiniBarController::setHome(const QRectF& home)
{
    m_home = home;
    place();
}

void GroupCallMiniBarController::place()
{
    QRectF pill = groupCallPillRect(m_position, m_window, m_unit, m_statusBar);
    // A home with no width or no height counts as none, and the pill from groupCallPillRect()
    // stands. Otherwise the home replaces that pill's size as well as its default place, so unit
    // and status bar no longer matter.
    if (!m_home.isEmpty()) {
        // The home's size; dragged, it moves within the window like any pill.
        const QPointF at = m_position.value_or(m_home.topLeft());
        const qreal maxX = std::max<qreal>(0, m_window.width() - m_home.width());
        const qreal maxY = std::max<qreal>(0, m_window.height() - m_home.height());
        pill = QRectF(
            QPointF(std::clamp<qreal>(at.x(), 0, maxX), std::clamp<qreal>(at.y(), 0, maxY)),
            m_home.size());
    }
    if (pill != m_pill) {
        m_pill = pill;
        Q_EMIT pillChanged();
    }
}

void GroupCallMiniBarController::reopen()
{
    // The call may have ended since the pill was last drawn; without a session there is no page to
    // return to.
    if (const GroupCallSession* session = m_host.session()) {
        openGroupCallPage(m_services, session->conversationId(), session->name());
    }
}

void GroupCallMiniBarController::hangup()
{
    // Plain: a sign-out and the next join wait on the same end and count on it finishing.
    spawn(&m_host, m_host.end(), QStringLiteral("[群通话]"), QStringLiteral("挂断"));
}

} // namespace vt
