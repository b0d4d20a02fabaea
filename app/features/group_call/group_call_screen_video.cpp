/*
 * Routes one view sink to the room's video for the mid on show. Sink and screen arrive separately,
 * in either order; whichever changes, hand() passes the sink on once a room and a non-empty mid
 * are stored.
 */
#include "features/group_call/group_call_screen_video.h"

#include "domain/group_call/sfu_room.h"

namespace vt {

namespace {

const QString kScreenStream = QStringLiteral("screen");

} // namespace

GroupCallScreenVideo::~GroupCallScreenVideo()
{
    hand(nullptr);
}

void GroupCallScreenVideo::hand(QObject* sink)
{
    if (m_room && !m_mid.isEmpty()) {
        m_room->setVideoSink(m_mid, sink);
    }
}

void GroupCallScreenVideo::show(SfuRoom* room, const QString& mid)
{
    if (room == m_room && mid == m_mid) {
        return;
    }
    // Must come before the members change: hand() uses the stored room and mid, so afterwards the
    // old mid would keep the sink.
    hand(nullptr);
    m_room = room;
    m_mid = mid;
    hand(m_sink);
}

void GroupCallScreenVideo::attachVideo(const QString& stream, QObject* sink)
{
    if (stream != kScreenStream) {
        return;
    }
    m_sink = sink;
    hand(sink);
}

void GroupCallScreenVideo::detachVideo(const QString& stream, QObject* sink)
{
    if (stream != kScreenStream || m_sink != sink) {
        return;
    }
    m_sink = nullptr;
    hand(nullptr);
}

} // namespace vt
