#pragma once

#include "features/group_call_overlay/group_call_overlay_services.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vt {

class GroupCallSessionHost;

// Where the pill stands in a window of `window` size (layout unit `unit`, status bar
// `statusBar` high): 640 units wide at most and 30 units narrower than the window, 104 units
// high, at `position` (16 units from the left and 12 under the status bar when none), kept
// inside the window.
[[nodiscard]] QRectF groupCallPillRect(
    std::optional<QPointF> position, QSizeF window, qreal unit, qreal statusBar);

// The pill of the running group call while its page is closed: the group's name, the call's
// state, a way back to the page and a hang-up. Its texts follow the session host's
// notifications (it has no timer of its own); the user drags it within the window.
class GroupCallMiniBarController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the group-call overlay feature")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool joined READ joined NOTIFY changed)
    Q_PROPERTY(QRectF pill READ pill NOTIFY pillChanged)
public:
    GroupCallMiniBarController(
        GroupCallSessionHost& host, GroupCallOverlayServices services, QObject* parent = nullptr);

    [[nodiscard]] bool shown() const { return m_shown; }
    [[nodiscard]] const QString& title() const { return m_title; }
    [[nodiscard]] const QString& status() const { return m_status; }
    [[nodiscard]] bool joined() const { return m_joined; }
    [[nodiscard]] QRectF pill() const { return m_pill; }

    // The window's size and layout unit changed.
    Q_INVOKABLE void layout(qreal width, qreal height, qreal unit, qreal statusBar);
    // Where the pill stands until it is dragged, when the window's frame gives it a place (the
    // desktop frame: the foot of the conversation list, clear of its search box); an empty
    // rectangle gives the place back to `groupCallPillRect`.
    Q_INVOKABLE void setHome(const QRectF& home);
    // One drag update: the pill moves by the drag's delta, within the window.
    Q_INVOKABLE void dragBy(qreal dx, qreal dy);
    // Back to the call's page.
    Q_INVOKABLE void reopen();
    Q_INVOKABLE void hangup();

Q_SIGNALS:
    void changed();
    void pillChanged();

private:
    void rebuild();
    void place();

    GroupCallSessionHost& m_host;
    GroupCallOverlayServices m_services;
    bool m_shown = false;
    QString m_title;
    QString m_status;
    bool m_joined = false;
    std::optional<QPointF> m_position; // set by dragging
    QRectF m_home;
    QSizeF m_window;
    qreal m_unit = 0;
    qreal m_statusBar = 0;
    QRectF m_pill;
};

} // namespace vt
