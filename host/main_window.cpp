/*
 * Decides in closeEvent whether closing the main window hides it or really ends it. The flag set
 * by exit and the tray's isAdded answer settle the choice; only a real close sets m_closed and
 * emits closedForReal.
 */
#include "main_window.h"
#include "platform/host_log.h"

#include "platform/tray_icon.h"

#include <QCloseEvent>

#include <utility>

namespace vt {

namespace {
} // namespace

MainWindow::MainWindow()
{
    setTitle(QStringLiteral("Vantorell"));
    setMinimumSize(QSize(kMinWidth, kMinHeight));
    resize(1100, 760);
    setColor(Qt::white);
}

void MainWindow::setTray(platform::TrayIcon* tray, std::function<void()> addTray)
{
    m_tray = tray;
    m_addTray = std::move(addTray);
}

void MainWindow::restore()
{
    if (windowStates() & Qt::WindowMinimized) {
        showNormal();
    } else {
        show();
    }
    raise();
    requestActivate();
    platform::hostLog(QStringLiteral("[托盘] 主窗口已恢复 (tray-shown)"));
}

void MainWindow::exit()
{
    m_quitting = true;
    hide();
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_addTray) {
        // The member is emptied before the stored call runs, so it runs once at most. It has to
        // come before the isAdded test, whose answer it can change.
        std::exchange(m_addTray, {})();
    }
    if (m_tray && m_tray->isAdded() && !m_quitting) {
        event->ignore();
        hide();
        platform::hostLog(QStringLiteral("[托盘] 主窗口已缩进托盘 (tray-hidden)"));
        if (!m_balloonShown) {
            m_balloonShown = true;
            m_tray->showBalloon(QStringLiteral("Vantorell"));
        }
        return;
    }
    m_closed = true;
    QQuickWindow::closeEvent(event);
    Q_EMIT closedForReal();
}

} // namespace vt
