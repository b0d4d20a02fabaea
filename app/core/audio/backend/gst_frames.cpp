/*
 * Copies an appsink sample's pixels into a QImage of its own, and an RGBA image into a
 * QVideoFrame, so neither result depends on its source's memory.
 */
#include "core/audio/backend/gst_frames.h"

#include <QVideoFrameFormat>

#include <gst/gst.h>

#include <cstring>

namespace vt::av {

QImage pictureOf(GstSample* sample)
{
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    int width = 0;
    int height = 0;
    GstMapInfo map;
    if (!s || !buffer || !gst_structure_get_int(s, "width", &width)
        || !gst_structure_get_int(s, "height", &height) || width <= 0 || height <= 0
        || !gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return {};
    }
    QImage picture;
    const int stride = GST_ROUND_UP_4(width * 4);
    // A buffer smaller than its caps imply yields a null picture: 640x480 needs 2560 * 480 =
    // 1228800 bytes.
    if (gsize(stride) * gsize(height) <= map.size) {
        // A deep copy: the buffer goes back to the pipeline.
        picture = QImage(map.data, width, height, stride, QImage::Format_RGBA8888).copy();
    }
    gst_buffer_unmap(buffer, &map);
    return picture;
}

QVideoFrame frameOf(const QImage& picture)
{
    QVideoFrame frame(QVideoFrameFormat(picture.size(), QVideoFrameFormat::Format_RGBA8888));
    if (!frame.map(QVideoFrame::WriteOnly)) {
        return {};
    }
    const qsizetype row = qsizetype(picture.width()) * 4;
    for (int y = 0; y < picture.height(); ++y) {
        // Rows are copied singly because the frame may pad its lines beyond width * 4 bytes.
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), picture.constScanLine(y), row);
    }
    frame.unmap();
    return frame;
}

} // namespace vt::av
