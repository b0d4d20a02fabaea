#pragma once

#include <QPointer>
#include <QQuickWindow>

#include <functional>

namespace vt::platform {
class TrayIcon;
}

namespace vt {

// The main window: a Quick window that hosts the main engine. With a tray icon its close button
// hides it (the first time with a balloon); the tray's exit, or no tray at all, really closes it.
class MainWindow : public QQuickWindow {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 900;
    static constexpr int kMinHeight = 600;

    MainWindow();

    // `addTray` puts the icon in place when that waits for later: a close before then asks
    // for it first, so the window still goes to the tray.
    void setTray(platform::TrayIcon* tray, std::function<void()> addTray = {});
    // Visible, restored from minimised, raised and active.
    void restore();
    // The tray's exit: closes for real even with a tray icon.
    void exit();
    [[nodiscard]] bool isClosedForReal() const { return m_closed; }

Q_SIGNALS:
    void closedForReal();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<platform::TrayIcon> m_tray;
    std::function<void()> m_addTray;
    bool m_balloonShown = false;
    bool m_quitting = false;
    bool m_closed = false;
};

} // namespace vt
