/*
 * Turns the events of a media pipeline into signals and awaitable steps. The listener queues each
 * event to handle(), which records it in members that are never cleared and emits settled().
 * play() and finish() make their request, then sleep until their flag or an error is set. The
 * first error stays, so a wait begun after it answers at once with that text.
 */
#include "core/audio/pipeline_bridge.h"

#include "core/util/next_emission.h"

#include <QMetaObject>
#include <QPointer>

namespace vt::audio {

PipelineBridge::PipelineBridge(std::unique_ptr<av::Pipeline> pipeline, QObject* parent)
    : QObject(parent)
    , m_pipeline(std::move(pipeline))
{
    m_pipeline->setListener([this](av::Pipeline::Event event, const QString& text, double value) {
        QMetaObject::invokeMethod(
            this, [this, event, text, value]() { handle(event, text, value); },
            Qt::QueuedConnection);
    });
}

PipelineBridge::~PipelineBridge()
{
    // The pipeline stops first: no event is read after that.
    m_pipeline.reset();
}

void PipelineBridge::handle(av::Pipeline::Event event, const QString& text, double value)
{
    switch (event) {
    case av::Pipeline::Event::Playing:
        m_playing = true;
        break;
    case av::Pipeline::Event::Ended:
        m_ended = true;
        break;
    case av::Pipeline::Event::Failed:
        if (m_error.isEmpty()) {
            m_error = text;
        }
        break;
    case av::Pipeline::Event::Level:
        // Levels change nothing a wait looks at, so they return before settled() and wake nobody.
        Q_EMIT level(value);
        return;
    }
    Q_EMIT settled();
}

void PipelineBridge::fail(const QString& error)
{
    handle(av::Pipeline::Event::Failed, error, 0);
}

QCoro::Task<QString> PipelineBridge::play()
{
    QPointer<PipelineBridge> self(this);
    m_pipeline->play();
    // settled() fires for any state event, so each wake checks again; `self` comes first because
    // the members may be gone.
    while (self && !m_playing && m_error.isEmpty()) {
        co_await nextEmission(this, &PipelineBridge::settled);
    }
    co_return self ? m_error : QStringLiteral("stopped");
}

QCoro::Task<QString> PipelineBridge::finish()
{
    QPointer<PipelineBridge> self(this);
    m_pipeline->finish();
    while (self && !m_ended && m_error.isEmpty()) {
        co_await nextEmission(this, &PipelineBridge::settled);
    }
    co_return self ? m_error : QStringLiteral("stopped");
}

void PipelineBridge::halt()
{
    m_pipeline->halt();
}

} // namespace vt::audio
