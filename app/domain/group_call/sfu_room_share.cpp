// Sharing this user's screen into the room: publish, withdraw, and moving a rebuilt capture
// onto the tracks already published.
#include "data/api/sfu_api.h"
#include "data/sfu/sfu_local_media.h"
#include "domain/group_call/sfu_room.h"
#include "domain/group_call/sfu_room_parts.h"

namespace vt {

using sfu_detail::errorText;

// Scans the published name and mid pairs in order. An empty string means the name is not
// published, and callers skip such names.
QString SfuRoom::publishedMid(const QString& name) const
{
    for (const auto& [n, mid] : m_published) {
        if (n == name) {
            return mid;
        }
    }
    return {};
}

// Matches by prefix, so a companion track whose name begins with "screen" is published and closed
// along with the picture.
QList<SfuLocalTrack> SfuRoom::shareTracks() const
{
    QList<SfuLocalTrack> tracks;
    for (const SfuLocalTrack& t : m_media.publishableTracks()) {
        if (t.name.startsWith(u"screen")) {
            tracks << t;
        }
    }
    return tracks;
}

// Needs the exact name "screen": a companion track left on its own does not count as a running
// capture.
bool SfuRoom::screenCaptureRunning() const
{
    const QList<SfuLocalTrack> tracks = m_media.publishableTracks();
    return std::any_of(
        tracks.cbegin(), tracks.cend(), [](const SfuLocalTrack& t) { return t.name == u"screen"; });
}

// The kept id doubles as the guard: a second call registers nothing, so a rebuilt capture starts
// one swap, not two.
void SfuRoom::addShareListener()
{
    if (m_shareListener) {
        return;
    }
    m_shareListener = m_media.addScreenTrackReplacedListener(
        [this] { spawnBackground(swapScreenTracks(), QStringLiteral("共享采集换轨异常：")); });
}

// The id is cleared before the removal, which makes repeated calls harmless; several paths call
// this without checking first.
void SfuRoom::removeShareListener()
{
    if (const auto id = std::exchange(m_shareListener, std::nullopt)) {
        m_media.removeScreenTrackReplacedListener(*id);
    }
}

// Starts the capture, shows the share in the view, then publishes. If publishing fails, listener,
// view and capture are taken back in that order and the caller gets the publishing error.
QCoro::Task<> SfuRoom::startScreenShare(QString sourceId, bool withAudio)
{
    if (m_disposed || screenCaptureRunning()) {
        co_return;
    }
    Busy busy(*this);
    co_await m_media.startScreen(sourceId, withAudio);
    // The room may have been disposed while the capture was starting, so the flag is read again
    // before the view changes.
    if (m_disposed) {
        co_return;
    }
    SfuRoomView v = m_view;
    v.screenSharing = true;
    publishView(v);
    addShareListener();
    std::exception_ptr failed;
    try {
        const SideAction action = [this](SidePtr side) { return publishScreen(side); };
        co_await publishMutation(QStringLiteral("publish-screen"), action);
    } catch (...) {
        // C++ allows no co_await inside a catch handler, so the error is carried out and the
        // capture stopped below.
        failed = std::current_exception();
    }
    if (failed) {
        removeShareListener();
        // Copied afresh from `m_view`: other coroutines may have published changes during the
        // awaits, and the older copy would undo them.
        v = m_view;
        v.screenSharing = false;
        publishView(v);
        try {
            co_await m_media.stopScreen();
        } catch (const std::exception& e) {
            // Only logged, so that the publishing error is the one rethrown.
            sfuLog(QStringLiteral("撤回共享时停采集失败（忽略）：") + errorText(e));
        }
        std::rethrow_exception(failed);
    }
}

// Reads the tracks when the step runs, so it offers what is captured at that moment.
QCoro::Task<> SfuRoom::publishScreen(SidePtr side)
{
    const SfuPreparedSdp prepared = co_await side->connection->preparePublish(shareTracks());
    co_await publishTracks(side, prepared);
}

QCoro::Task<> SfuRoom::stopScreenShare()
{
    // Comes before the early return and before the capture stops, so stopping can't set off a
    // track swap.
    removeShareListener();
    if (m_disposed || !m_publish || !screenCaptureRunning()) {
        co_return;
    }
    Busy busy(*this);
    // `shareTracks` reads the live capture, so the names must be collected before `stopScreen`.
    QStringList names;
    for (const SfuLocalTrack& t : shareTracks()) {
        names << t.name;
    }
    co_await m_media.stopScreen();
    SfuRoomView v = m_view;
    v.screenSharing = false;
    publishView(v);
    co_await closeScreenTracks(names);
}

// Turns names into mids and closes those in one mutation; names without a mid need no server call.
QCoro::Task<> SfuRoom::closeScreenTracks(QStringList names)
{
    QStringList mids;
    for (const QString& name : std::as_const(names)) {
        const QString mid = publishedMid(name);
        if (!mid.isEmpty()) {
            mids << mid;
        }
    }
    std::exception_ptr failed;
    if (!mids.isEmpty()) {
        try {
            const SideAction action
                = [this, mids](SidePtr side) { return closePublished(side, mids); };
            co_await publishMutation(QStringLiteral("close-screen"), action);
        } catch (...) {
            failed = std::current_exception();
        }
    }
    // The entries go even if the close failed, so `publishedMid` no longer finds them and a later
    // swap passes them over.
    m_published.removeIf([&names](const auto& entry) { return names.contains(entry.first); });
    if (failed) {
        std::rethrow_exception(failed);
    }
}

// `prepareClose` may yield no offer; the request then carries no SDP and its last argument is
// true.
QCoro::Task<> SfuRoom::closePublished(SidePtr side, QStringList mids)
{
    const std::optional<SfuPreparedSdp> offer = co_await side->connection->prepareClose(mids);
    std::optional<QString> sdp;
    if (offer) {
        sdp = offer->sdp;
    }
    const SfuExchangeResult reply
        = co_await guarded(m_api.closeTracks(side->sessionId, mids, sdp, !offer.has_value()));
    co_await finishExchange(side, reply, QStringLiteral("close-screen"));
}

// Puts the new track in place of the old under the same mid, so no SDP is exchanged. A refused
// swap is traced but is no error.
QCoro::Task<> SfuRoom::swapTrack(SidePtr side, QString name)
{
    const bool swapped = co_await side->connection->replaceTrackByName(name);
    if (swapped) {
        traceLine(
            QStringLiteral("共享采集重建：") + name + QStringLiteral(" 已换到新轨（mid 不变）"));
    } else {
        traceLine(QStringLiteral("共享采集重建：") + name
                + QStringLiteral(" 没挂回去（这条发布可能已经不在）"),
            true);
    }
}

// Runs after the capture was rebuilt. If "screen" is missing the whole share ends; otherwise
// vanished tracks are closed first and the remaining published ones swapped one by one.
QCoro::Task<> SfuRoom::swapScreenTracks()
{
    if (m_disposed) {
        co_return;
    }
    const QString sep = QStringLiteral("、");
    QStringList publishedScreens;
    for (const auto& [name, mid] : std::as_const(m_published)) {
        if (name.startsWith(u"screen")) {
            publishedScreens << name;
        }
    }
    if (!screenCaptureRunning()) {
        removeShareListener();
        SfuRoomView v = m_view;
        v.screenSharing = false;
        publishView(v);
        traceLine(QStringLiteral("共享采集重建失败：这一趟共享结束（关掉 ")
                + (publishedScreens.isEmpty() ? QStringLiteral("无") : publishedScreens.join(sep))
                + QStringLiteral("）"),
            true);
        if (!publishedScreens.isEmpty()) {
            co_await closeScreenTracks(publishedScreens);
        }
        co_return;
    }
    QStringList current;
    for (const SfuLocalTrack& t : shareTracks()) {
        current << t.name;
    }
    // With "screen" and "screen-x" published but only "screen" captured now, this holds just
    // "screen-x".
    QStringList gone;
    for (const QString& name : std::as_const(publishedScreens)) {
        if (!current.contains(name)) {
            gone << name;
        }
    }
    if (!gone.isEmpty()) {
        traceLine(QStringLiteral("共享采集重建后少了几路：") + gone.join(sep)
            + QStringLiteral(" → 关掉"));
        co_await closeScreenTracks(gone);
    }
    for (const QString& name : std::as_const(current)) {
        // A track that the rebuilt capture added has no mid to swap onto and is passed over.
        if (publishedMid(name).isEmpty()) {
            continue;
        }
        // Each name has its own mutation and handler, so one failed swap does not keep the next
        // from being tried.
        try {
            const SideAction action = [this, name](SidePtr side) { return swapTrack(side, name); };
            co_await publishMutation(QStringLiteral("swap-screen"), action);
        } catch (const std::exception& e) {
            traceLine(QStringLiteral("共享采集重建：") + name + QStringLiteral(" 换轨失败（")
                    + errorText(e) + QStringLiteral("）"),
                true);
        }
    }
}

} // namespace vt
