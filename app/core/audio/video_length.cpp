/*
 * Runs the media probe on a thread-pool worker and hands its result back to the awaiting
 * coroutine, so the calling thread is not held up by the read.
 */
#include "core/audio/video_length.h"

#include "core/audio/audio_error.h"
#include "core/audio/media_module.h"
#include "core/util/log.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace vt {

namespace {

std::optional<int> discover(const QString& path)
{
    try {
        return av::backend().mediaSeconds(path);
    } catch (const AudioError& e) {
        // An unreadable file is an ordinary outcome: the awaiting caller gets no exception.
        log::warn(u"[媒体]", u"无法读取视频时长", e.message());
        return std::nullopt;
    }
}

} // namespace

QCoro::Task<std::optional<int>> VideoLength::seconds(QString path)
{
    QFuture<std::optional<int>> running = QtConcurrent::run(discover, path);
    co_return co_await running;
}

} // namespace vt
