#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

namespace vt {

// The running time of a local media file, read by GStreamer's discoverer on a worker thread.
class VideoLength {
public:
    virtual ~VideoLength() = default;
    // Whole seconds (cut, not rounded); none when the file cannot be read as media.
    virtual QCoro::Task<std::optional<int>> seconds(QString path);
};

} // namespace vt
