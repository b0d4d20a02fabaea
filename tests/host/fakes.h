#pragma once

#include "platform/media_controls.h"
#include "platform/tray_icon.h"
#include "platform/window_ops.h"

#include <QList>
#include <QRect>

#include <memory>

namespace vt::test {

// A tray that records instead of showing; `available` false is a desktop without a tray.
class FakeTray final : public platform::TrayIcon {
public:
    explicit FakeTray(bool available = true)
        : m_available(available)
    {
    }
    bool add(const QString&) override
    {
        ++adds;
        return m_added = m_available;
    }
    void remove() override { m_added = false; }
    [[nodiscard]] bool isAdded() const override { return m_added; }
    QList<QPair<QString, QString>> balloons;
    int adds = 0;

protected:
    void popBalloon(const QString& title, const QString& text) override
    {
        balloons.append({ title, text });
    }

private:
    bool m_available;
    bool m_added = false;
};

// Media controls that remember what they were told.
class FakeMediaControls final : public platform::MediaControls {
public:
    bool enable() override { return enabled = canEnable; }
    void show(const platform::MediaTrack& t) override
    {
        track = t;
        ++shows;
    }
    void clear() override { ++clears; }
    void release() override { released = *releasedMark = true; }
    void press(Button b) { Q_EMIT buttonPressed(b); }

    bool canEnable = true;
    bool enabled = false;
    bool released = false;
    // Outlives the controls, which their owner deletes right after releasing them.
    std::shared_ptr<bool> releasedMark = std::make_shared<bool>(false);
    int shows = 0;
    int clears = 0;
    platform::MediaTrack track;
};

// A window on a 2560 × 1400 work area, no frame.
class FakeWindowOps final : public platform::WindowOps {
public:
    [[nodiscard]] bool exists() const override { return alive; }
    void setTitle(const QString& t) override { title = t; }
    [[nodiscard]] QRect bounds() const override { return rect.marginsAdded(framed); }
    [[nodiscard]] QMargins frame() const override { return framed; }
    void resize(int w, int h) override { rect.setSize(QSize(w, h)); }
    void move(const QPoint& p) override
    {
        rect.moveTopLeft(p + QPoint(framed.left(), framed.top()));
    }
    void setGeometry(const QRect& r) override { rect = r.marginsRemoved(framed); }
    [[nodiscard]] QRect workArea() const override { return area; }
    [[nodiscard]] std::optional<QPoint> cursorPos() const override { return cursor; }
    void show() override { ++shows; }
    void setPipStyle(bool on) override { pip = on; }

    bool alive = true;
    QString title;
    QRect rect { 100, 100, 400, 300 }; // the client area
    QMargins framed; // none: not framed yet
    QRect area { 0, 0, 2560, 1400 };
    std::optional<QPoint> cursor = QPoint(0, 0);
    int shows = 0;
    bool pip = false;
};

} // namespace vt::test
