#pragma once

#include "core/audio/media_backend.h"

namespace vt::av {

// What the media module serves: the players, GStreamer pipelines, the camera and the
// discoverer.
class ModuleBackend final : public Backend {
public:
    std::unique_ptr<Player> createPlayer(QObject* parent, bool withAudio, bool muted) override;
    bool hasElement(const QString& factory) override;
    std::unique_ptr<Pipeline> createRecorder(
        const RecordSettings& settings, QString& error) override;
    std::unique_ptr<Camera> createCamera(const QString& source) override;
    std::optional<int> mediaSeconds(const QString& path) override;
};

} // namespace vt::av
