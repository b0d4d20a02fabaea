/*
 * Shows the app's icon in the desktop's notification area with a two-entry menu, and turns clicks
 * into openRequested and exitRequested. add() builds icon and menu together and remove() drops
 * both, so the presence of m_icon is what tells whether the tray is in use. Label changes reach
 * the menu only while it exists; a later add() picks up the current labels by itself.
 */
#include "platform/host_log.h"
#include "platform/tray_icon.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace vt::platform {

namespace {

class SystemTrayIcon final : public TrayIcon {
public:
    bool add(const QString& tip) override
    {
        if (m_icon) {
            return true;
        }
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            hostLog(QStringLiteral("[托盘] 图标加不上（外壳没起？）(tray-add-failed)"));
            return false;
        }
        m_icon = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
        m_icon->setToolTip(tip);
        // setContextMenu does not take ownership, so the menu is held here for as long as the
        // icon.
        m_menu = std::make_unique<QMenu>();
        m_open = m_menu->addAction(openLabel(), this, &TrayIcon::openRequested);
        m_menu->addSeparator();
        m_exit = m_menu->addAction(exitLabel(), this, &TrayIcon::exitRequested);
        m_icon->setContextMenu(m_menu.get());
        connect(m_icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason r) {
                // Other reasons, such as the right click that opens the context menu, must not
                // bring the window up.
                if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) {
                    Q_EMIT openRequested();
                }
            });
        m_icon->show();
        hostLog(QStringLiteral("[托盘] 图标已就位 (tray-ready)"));
        return true;
    }

    void remove() override
    {
        // The icon goes before the menu it points to.
        m_icon.reset();
        m_menu.reset();
    }

    [[nodiscard]] bool isAdded() const override { return m_icon != nullptr; }

protected:
    void labelsChanged() override
    {
        if (m_menu) {
            m_open->setText(openLabel());
            m_exit->setText(exitLabel());
        }
    }

    void popBalloon(const QString& title, const QString& text) override
    {
        // Uses m_icon unchecked: showBalloon() in the base class calls this only while isAdded()
        // is true.
        m_icon->showMessage(title, text, QSystemTrayIcon::Information);
    }

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_menu;
    // Owned by m_menu and stale once it is gone, hence the check of m_menu in labelsChanged().
    QAction* m_open = nullptr;
    QAction* m_exit = nullptr;
};

} // namespace

std::unique_ptr<TrayIcon> createTrayIcon()
{
    return std::make_unique<SystemTrayIcon>();
}

} // namespace vt::platform
