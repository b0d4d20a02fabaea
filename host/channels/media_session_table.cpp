/*
 * Keeps one media session per window and lets one player at a time be marked as playing. Sessions
 * are created on first use and found again by window; the playing state is held in a separate map,
 * so it works without a session. Button presses travel the other way: from the controls through a
 * queued connection to `pressed`, which posts them to the channel last given for that window.
 */
#include "channels/media_session_table.h"
#include "platform/host_log.h"

#include "core/channel/method_channel.h"

namespace vt::host {

MediaSessionTable::MediaSessionTable(Factory factory, QObject* parent)
    : QObject(parent)
    , m_factory(std::move(factory))
{
}

MediaSessionTable::~MediaSessionTable() = default;

platform::MediaControls* MediaSessionTable::sessionFor(QWindow* window, MethodChannel* channel)
{
    if (!window) {
        return nullptr;
    }
    // An existing session keeps its controls and only takes the newer channel, so later presses go
    // there.
    if (auto it = m_sessions.find(window); it != m_sessions.end()) {
        it->second.channel = channel;
        return it->second.controls.get();
    }
    // The serial grows even when creation fails, so no number is handed out twice. Nothing is
    // stored on failure, and the next call tries again.
    std::unique_ptr<platform::MediaControls> controls = m_factory(window, ++m_serial);
    if (!controls || !controls->enable()) {
        return nullptr;
    }
    // The desktop may press from its own thread; the press is handed to ours first.
    QPointer<QWindow> key(window);
    connect(
        controls.get(), &platform::MediaControls::buttonPressed, this,
        [this, key](platform::MediaControls::Button b) {
            // The window may be destroyed between the press and its delivery.
            if (key) {
                pressed(key, b);
            }
        },
        Qt::QueuedConnection);
    // Taken before the move below leaves `controls` empty.
    platform::MediaControls* raw = controls.get();
    m_sessions.emplace(window, Session { std::move(controls), channel });
    return raw;
}

platform::MediaControls* MediaSessionTable::find(QWindow* window) const
{
    const auto it = m_sessions.find(window);
    return it == m_sessions.end() ? nullptr : it->second.controls.get();
}

void MediaSessionTable::notePlaying(QWindow* window, MethodChannel* channel, bool playing)
{
    if (!window) {
        return;
    }
    Player& player = m_players[window];
    // Only the change from not playing to playing counts. If A plays and B starts, A is marked as
    // stopped and sent one `pause`; B's further updates send nothing more.
    const bool started = playing && !player.playing;
    player = Player { window, channel, playing };
    if (!started) {
        return;
    }
    for (auto& [other, p] : m_players) {
        if (other == window || !p.playing || !p.window || !p.channel) {
            continue;
        }
        // Paused here at once: a late report of the other player changes it again.
        p.playing = false;
        platform::hostLog(QStringLiteral("[窗口] 另一个窗口开始放歌，暂停这一个"));
        p.channel->post(QStringLiteral("media_button"),
            QVariantMap { { QStringLiteral("button"), QStringLiteral("pause") } });
    }
}

void MediaSessionTable::release(QWindow* window)
{
    // Done before the session lookup, because a window can have a player record without ever
    // getting a session.
    m_players.erase(window);
    auto it = m_sessions.find(window);
    if (it == m_sessions.end()) {
        return;
    }
    platform::hostLog(QStringLiteral("[窗口] 释放媒体会话：找到"));
    // Moved out and erased before release runs, so a lookup during the release no longer finds it.
    Session session = std::move(it->second);
    m_sessions.erase(it);
    session.controls->release();
}

void MediaSessionTable::pressed(QWindow* window, platform::MediaControls::Button button)
{
    using B = platform::MediaControls::Button;
    const auto it = m_sessions.find(window);
    if (it == m_sessions.end() || !it->second.channel) {
        return;
    }
    QString name;
    switch (button) {
    case B::Play:
        name = QStringLiteral("play");
        break;
    case B::Pause:
    // Stop has no name of its own on the channel and goes out as `pause`.
    case B::Stop:
        name = QStringLiteral("pause");
        break;
    case B::PlayPause:
        name = QStringLiteral("pause");
        break;
    case B::Next:
        name = QStringLiteral("next");
        break;
    case B::Previous:
        name = QStringLiteral("previous");
        break;
    }
    it->second.channel->post(
        QStringLiteral("media_button"), QVariantMap { { QStringLiteral("button"), name } });
}

} // namespace vt::host
