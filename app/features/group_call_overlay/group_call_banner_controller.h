#pragma once

#include "domain/group_call/group_call_presence_tracker.h"
#include "features/group_call_overlay/group_call_overlay_services.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vt {

class ClockTimer;

// The invitation card at the top of the main window: the newest group-call invitation the
// user has not dismissed (never the call the user is in), hidden while a one-to-one call is
// up. Each invitation is withdrawn 20 s after it became the banner's, unless the user acted
// first; an update of the same invitation keeps its timer, a newer one starts its own.
class GroupCallBannerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the group-call overlay feature")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // The invitation shown, so the view can tell one card from the next.
    Q_PROPERTY(QString cardKey READ cardKey NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
public:
    static constexpr qint64 kDismissAfterMs = 20'000;

    GroupCallBannerController(GroupCallPresenceTracker& presence, GroupCallOverlayServices services,
        QObject* parent = nullptr);
    ~GroupCallBannerController() override;

    [[nodiscard]] bool shown() const { return m_card.has_value(); }
    [[nodiscard]] const std::optional<GroupCallLive>& card() const { return m_card; }
    [[nodiscard]] QString cardKey() const { return m_card ? m_card->inviteKey() : QString(); }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString hint() const;

    // Dismisses the card's invitation, then opens its call unless a one-to-one call is up.
    Q_INVOKABLE void join();
    // Dismisses the card's invitation.
    Q_INVOKABLE void ignore();

Q_SIGNALS:
    void changed();

private:
    void onPresenceChanged();
    void rebuild();
    void dropTimer();

    GroupCallPresenceTracker& m_presence;
    GroupCallOverlayServices m_services;
    std::optional<GroupCallLive> m_card;
    QString m_lastKey; // the invitation the timer belongs to
    std::unique_ptr<ClockTimer> m_timer;
};

} // namespace vt
