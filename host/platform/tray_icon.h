#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace vt::platform {

// The icon in the desktop's notification area, with its menu (open, exit) and one balloon.
// The labels come from the app; until then the built-in ones are used.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    static inline const QString kDefaultOpen = QStringLiteral("打开 Vantorell");
    static inline const QString kDefaultExit = QStringLiteral("退出");

    using QObject::QObject;

    // False when the desktop has no notification area.
    virtual bool add(const QString& tip) = 0;
    virtual void remove() = 0;
    [[nodiscard]] virtual bool isAdded() const = 0;

    void setLabels(const QString& open, const QString& exit, const QString& balloon)
    {
        m_open = open;
        m_exit = exit;
        m_balloon = balloon;
        labelsChanged();
    }
    [[nodiscard]] QString openLabel() const { return m_open.isEmpty() ? kDefaultOpen : m_open; }
    [[nodiscard]] QString exitLabel() const { return m_exit.isEmpty() ? kDefaultExit : m_exit; }
    [[nodiscard]] const QString& balloonText() const { return m_balloon; }

    // Nothing unless the icon is there and a balloon text was given.
    void showBalloon(const QString& title)
    {
        if (isAdded() && !m_balloon.isEmpty()) {
            popBalloon(title, m_balloon);
        }
    }

Q_SIGNALS:
    void openRequested();
    void exitRequested();

protected:
    virtual void labelsChanged() { }
    virtual void popBalloon(const QString& title, const QString& text) = 0;

private:
    QString m_open;
    QString m_exit;
    QString m_balloon;
};

std::unique_ptr<TrayIcon> createTrayIcon();

} // namespace vt::platform
