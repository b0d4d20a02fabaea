#pragma once

#include <QImage>
#include <QVideoFrame>

typedef struct _GstSample GstSample;

namespace vt::av {

// The RGBA picture of an appsink's sample (caps video/x-raw,format=RGBA), copied out of the
// buffer; null when the sample holds none.
[[nodiscard]] QImage pictureOf(GstSample* sample);

// An RGBA picture as a frame for a QVideoSink.
[[nodiscard]] QVideoFrame frameOf(const QImage& picture);

} // namespace vt::av
