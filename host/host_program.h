#pragma once

#include "channels/media_session_table.h"
#include "core/channel/messenger.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QQuickWindow;

namespace vt {
class Clock;
class ClockTimer;
class MainWindow;
class Messenger;
} // namespace vt

namespace vt::platform {
class TrayIcon;
class WindowOps;
} // namespace vt::platform

namespace vt::host {

class ChildWindowRegistry;
class MultiWindowHost;

// What the host is made of; the platform's parts in the program, fakes in tests.
struct HostParts {
    std::function<std::unique_ptr<platform::TrayIcon>()> makeTray;
    MediaSessionTable::Factory makeMediaControls;
    std::function<std::unique_ptr<platform::WindowOps>(QWindow*)> makeWindowOps;
    Clock* clock = nullptr;
    // Starts the app library in a window with its messenger.
    std::function<void(QQuickWindow*, const QStringList&, Messenger*)> startEngine;
    // What must be done before the main window shows, after its engine has started.
    std::function<void()> beforeShow;
    QString versionText;
    int buildNumber = 0;
};

// The host: the main window with its engine, the tray, and the native channels of every engine.
class HostProgram : public QObject {
    Q_OBJECT
public:
    explicit HostProgram(HostParts parts, QObject* parent = nullptr);
    ~HostProgram() override;

    // How long the tray icon waits for the main window's first frame.
    static constexpr int kTrayLimitMs = 1500;

    // Creates the main window at `geometry` with its channels, tray icon and engine, and shows
    // it. The icon is put in place once the window's first frame is on screen.
    void start(const QStringList& entryArgs, const QRect& geometry);

    [[nodiscard]] MainWindow* mainWindow() const;
    [[nodiscard]] Messenger* mainMessenger() const { return m_mainMessenger; }
    [[nodiscard]] platform::TrayIcon* tray() const { return m_tray.get(); }
    [[nodiscard]] ChildWindowRegistry& childWindows() const { return *m_children; }
    [[nodiscard]] MediaSessionTable& mediaSessions() const { return *m_media; }
    [[nodiscard]] MultiWindowHost& multiWindow() const { return *m_multiWindow; }

    // A child window's engine gets its window and media-session channels and the close protocol.
    void attachChildWindow(QQuickWindow* window, Messenger* messenger);

public Q_SLOTS:
    void restore();

Q_SIGNALS:
    // The main window really closed: the program ends.
    void finished();

private:
    void addTrayAfterFirstFrame();
    void addTray();
    void registerMediaSession(QQuickWindow* window, Messenger* messenger);
    void registerMultiWindow(Messenger* messenger);

    HostParts m_parts;
    std::unique_ptr<MainWindow> m_main;
    QPointer<Messenger> m_mainMessenger;
    std::unique_ptr<platform::TrayIcon> m_tray;
    bool m_trayAsked = false;
    std::unique_ptr<ClockTimer> m_trayLimit;
    MediaSessionTable* m_media;
    ChildWindowRegistry* m_children;
    MultiWindowHost* m_multiWindow;
};

} // namespace vt::host
