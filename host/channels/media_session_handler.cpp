/*
 * Passes an engine's playback reports on to the desktop's media controls. An `update` first
 * records whether this window is playing, then gets or creates its session and shows the track.
 * `lyric` and `clear` only use a session that already exists, so they never create one.
 */
#include "channels/media_session_handler.h"

#include "channels/arguments.h"
#include "channels/media_session_table.h"

namespace vt::host {

MediaSessionHandler::MediaSessionHandler(
    QWindow* window, MethodChannel* channel, MediaSessionTable& table)
    : m_window(window)
    , m_channel(channel)
    , m_table(table)
{
}

MethodResult MediaSessionHandler::handle(const MethodCall& call)
{
    if (call.method == u"update") {
        const QVariantMap state = call.arguments.toMap();
        // Noted before the session is requested, so other players are paused even when no media
        // controls can be had and the answer is false.
        m_table.notePlaying(m_window, m_channel, boolArg(state.value(QStringLiteral("playing"))));
        platform::MediaControls* controls = m_table.sessionFor(m_window, m_channel);
        if (!controls) {
            return MethodResult::success(false);
        }
        const QVariantMap args = call.arguments.toMap(); // not a map: empty
        platform::MediaTrack track;
        track.playing = boolArg(args.value(QStringLiteral("playing")));
        track.title = stringArg(args.value(QStringLiteral("title")));
        track.artist = stringArg(args.value(QStringLiteral("artist")));
        track.album = stringArg(args.value(QStringLiteral("album")));
        track.cover = stringArg(args.value(QStringLiteral("cover")));
        // A missing duration or position, or one that is not a number, is shown as 0.
        track.durationSeconds = numberArg(args.value(QStringLiteral("duration"))).value_or(0);
        track.positionSeconds = numberArg(args.value(QStringLiteral("position"))).value_or(0);
        controls->show(track);
        return MethodResult::success(true);
    }
    if (call.method == u"lyric") {
        // Without a session the line is dropped, yet the call still succeeds.
        if (platform::MediaControls* controls = m_table.find(m_window)) {
            const QVariantMap args = call.arguments.toMap();
            controls->showLyric(stringArg(args.value(QStringLiteral("line"))));
        }
        return MethodResult::success(true);
    }
    if (call.method == u"clear") {
        m_table.notePlaying(m_window, m_channel, false);
        if (platform::MediaControls* controls = m_table.find(m_window)) {
            // The session stays in the table, so the next `update` uses it again.
            controls->clear();
        }
        return MethodResult::success(true);
    }
    return MethodResult::notImplemented();
}

} // namespace vt::host
