#pragma once

#include "core/audio/media_backend.h"

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

namespace vt::av {

// Owns one GStreamer pipeline and reads its bus on GStreamer's threads.
class GstPipeline final : public Pipeline {
public:
    // Takes the (floating or owned) pipeline reference.
    explicit GstPipeline(GstElement* pipeline);
    ~GstPipeline() override;

    void setListener(Listener listener) override;
    void play() override;
    void finish() override;
    void halt() override;

    // The recorder described by `settings`, or none with `error` set.
    static std::unique_ptr<Pipeline> recorder(const RecordSettings& settings, QString& error);

private:
    static int onBusMessage(void* bus, GstMessage* message, void* self);

    GstElement* m_pipeline;
    Listener m_listener;
};

} // namespace vt::av
