#include "features/call/call_video_feed.h"

#include "core/ui/call_video_source.h"
#include "core/util/log.h"

namespace vt {

CallVideoFeed::CallVideoFeed(QObject* parent)
    : QObject(parent)
{
}

CallVideoFeed::~CallVideoFeed()
{
    unbind();
}

void CallVideoFeed::setController(CallVideoSource* controller)
{
    if (controller == m_controller) {
        return;
    }
    unbind();
    m_controller = controller;
    Q_EMIT controllerChanged();
    bind();
}

void CallVideoFeed::setStream(const QString& stream)
{
    if (stream == m_stream) {
        return;
    }
    unbind();
    m_stream = stream;
    Q_EMIT streamChanged();
    bind();
}

void CallVideoFeed::setSink(QObject* object)
{
    // A QVideoSink, known by name and reached through its meta-object: the app does not link
    // Qt Multimedia.
    QObject* sink = object && object->inherits("QVideoSink") ? object : nullptr;
    if (sink == m_sink) {
        return;
    }
    unbind();
    if (m_sink) {
        disconnect(m_sink, nullptr, this, nullptr);
    }
    m_sink = sink;
    if (m_sink) {
        // Queued: the sink announces a new size while it still holds its frame lock, and
        // reading the size back from inside that call would wait on the lock for ever.
        connect(
            m_sink, SIGNAL(videoSizeChanged()), this, SLOT(onVideoSize()), Qt::QueuedConnection);
    }
    Q_EMIT sinkChanged();
    bind();
}

void CallVideoFeed::componentComplete()
{
    m_complete = true;
    bind();
}

void CallVideoFeed::bind()
{
    if (!m_complete || !m_controller || !m_sink || m_stream.isEmpty()) {
        return;
    }
    m_controller->attachVideo(m_stream, m_sink);
    m_boundStream = m_stream;
    m_boundSink = m_sink;
    // A new binding reports its next frame size again.
    m_frameSize = QSize();
}

void CallVideoFeed::unbind()
{
    if (m_controller && !m_boundStream.isEmpty()) {
        m_controller->detachVideo(m_boundStream, m_boundSink);
    }
    m_boundStream.clear();
    m_boundSink = nullptr;
}

void CallVideoFeed::onVideoSize()
{
    const QSize size = m_sink ? m_sink->property("videoSize").toSize() : QSize();
    if (size.width() <= 0 || size.height() <= 0 || size == m_frameSize) {
        return;
    }
    m_frameSize = size;
    log::line(QStringLiteral("[通话] 画面尺寸：%1x%2").arg(size.width()).arg(size.height()));
    Q_EMIT frameSizeChanged();
}

} // namespace vt
