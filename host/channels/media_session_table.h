#pragma once

#include "platform/media_controls.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include "core/channel/method_channel.h"
#include <QWindow>

#include <functional>
#include <memory>
#include <unordered_map>

namespace vt::host {

// One media session per top-level window, made on the first "update". The buttons of a window
// go to the channel of the engine that last updated it, on the thread of this table.
class MediaSessionTable : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<platform::MediaControls>(QWindow*, int)>;

    explicit MediaSessionTable(Factory factory, QObject* parent = nullptr);
    ~MediaSessionTable() override;

    // The window's controls, made and enabled on first need; none when the desktop has none.
    platform::MediaControls* sessionFor(QWindow* window, MethodChannel* channel);
    [[nodiscard]] platform::MediaControls* find(QWindow* window) const;
    // The window is going: its controls leave the desktop and a later window starts fresh.
    void release(QWindow* window);
    // The window's player reports whether it plays. One audible player at a time: when one
    // starts, every other window that plays is asked to pause (a "pause" button press).
    void notePlaying(QWindow* window, MethodChannel* channel, bool playing);

private:
    struct Session {
        std::unique_ptr<platform::MediaControls> controls;
        QPointer<MethodChannel> channel;
    };
    void pressed(QWindow* window, platform::MediaControls::Button button);

    struct Player {
        QPointer<QWindow> window;
        QPointer<MethodChannel> channel;
        bool playing = false;
    };

    Factory m_factory;
    std::unordered_map<QWindow*, Session> m_sessions;
    // Kept apart from the sessions: a desktop without media controls still has one player.
    std::unordered_map<QWindow*, Player> m_players;
    int m_serial = 0;
};

} // namespace vt::host
