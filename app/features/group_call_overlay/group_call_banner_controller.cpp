/*
 * Turns the tracker's pending invitation into the card the view shows, and withdraws it after a
 * delay. A tracker change runs two separate steps: onPresenceChanged() keeps the timer, rebuild()
 * keeps the card. A change of the busy flag runs rebuild() alone, so hiding the card leaves its
 * timer untouched. Dismissals go to the tracker, and the card follows from the tracker's own
 * signal.
 */
#include "features/group_call_overlay/group_call_banner_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/util/clock.h"
#include "core/util/outside_text.h"
#include "domain/call/call_busy.h"

namespace vt {

GroupCallBannerController::GroupCallBannerController(
    GroupCallPresenceTracker& presence, GroupCallOverlayServices services, QObject* parent)
    : QObject(parent)
    , m_presence(presence)
    , m_services(services)
{
    connect(&m_presence, &GroupCallPresenceTracker::changed, this, [this] {
        onPresenceChanged();
        rebuild();
    });
    connect(
        &m_services.callBusy, &BusyFlag::busyChanged, this, &GroupCallBannerController::rebuild);
    connect(&m_services.i18n, &AppI18n::changed, this, &GroupCallBannerController::changed);
    onPresenceChanged();
    rebuild();
}

GroupCallBannerController::~GroupCallBannerController() = default;

QString GroupCallBannerController::title() const
{
    if (!m_card) {
        return {};
    }
    const QString name = outside::shownName(m_card->name);
    return name.isEmpty() ? m_services.i18n.t(QStringLiteral("group.pushTitle")) : name;
}

QString GroupCallBannerController::hint() const
{
    if (!m_card) {
        return {};
    }
    const QString starter = outside::shownName(m_card->starter);
    if (starter.isEmpty()) {
        return m_services.i18n.t(QStringLiteral("group.callLiveGeneric"));
    }
    return m_services.i18n.t(
        QStringLiteral("group.callLiveHint"), { { QStringLiteral("name"), starter } });
}

void GroupCallBannerController::join()
{
    if (!m_card) {
        return;
    }
    // A copy, because a change signalled by the tracker during the dismissal runs rebuild(), which
    // replaces m_card while the id and name are still needed below.
    const GroupCallLive live = *m_card;
    // Dismissed first: also when the busy line refuses the call.
    m_presence.dismiss(live);
    openGroupCallPage(m_services, live.conversationId, live.name);
}

void GroupCallBannerController::ignore()
{
    if (m_card) {
        const GroupCallLive live = *m_card;
        m_presence.dismiss(live);
    }
}

void GroupCallBannerController::onPresenceChanged()
{
    const std::optional<GroupCallLive> pending = m_presence.pendingInvite();
    const QString key = pending ? pending->inviteKey() : QString();
    // No invitation counts as the empty key, so going from none to none also ends here. The
    // comparison is by key alone: a new group name on the same invitation does not restart the
    // delay.
    if (key == m_lastKey) {
        return; // the same invitation (or still none): its timer runs on
    }
    m_lastKey = key;
    dropTimer();
    if (!pending) {
        return;
    }
    // Runs while a one-to-one call hides the card too.
    m_timer = m_services.clock.createTimer(this);
    m_timer->setSingleShot(true);
    // The timer holds its own copy of the invitation, since m_card may be empty at the timeout
    // when a one-to-one call hides it.
    connect(m_timer.get(), &ClockTimer::timeout, this,
        [this, live = *pending] { m_presence.dismiss(live); });
    m_timer->start(kDismissAfterMs);
}

void GroupCallBannerController::dropTimer()
{
    if (m_timer) {
        // Possibly inside its own timeout (the dismissal it fired): deleted once that is over.
        m_timer->stop();
        disconnect(m_timer.get(), nullptr, this, nullptr);
        m_timer.release()->deleteLater();
    }
}

void GroupCallBannerController::rebuild()
{
    std::optional<GroupCallLive> card;
    if (!m_services.callBusy.busy()) {
        card = m_presence.pendingInvite();
    }
    // Compares the whole invitation, not only its key, so an update with the same key but other
    // contents still reaches the view.
    if (card == m_card) {
        return;
    }
    m_card = std::move(card);
    Q_EMIT changed();
}

} // namespace vt
