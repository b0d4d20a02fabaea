#pragma once

#include "core/ui/call_video_source.h"

#include <QPointer>
#include <QString>

namespace vt {

class SfuRoom;

// The remote shared screen's pictures for the stage: the view's sink for the stream "screen"
// goes to the room's receive side for the mid of the screen on show, and follows it when the
// shown screen changes (another sharer, a receive side made anew) or goes.
class GroupCallScreenVideo final : public CallVideoSource {
    Q_OBJECT
public:
    using CallVideoSource::CallVideoSource;
    ~GroupCallScreenVideo() override;

    // The screen on show: its room and its mid on the room's receive side; none: no room or
    // an empty mid.
    void show(SfuRoom* room, const QString& mid);

    void attachVideo(const QString& stream, QObject* sink) override;
    void detachVideo(const QString& stream, QObject* sink) override;

    [[nodiscard]] QObject* sink() const { return m_sink; }
    [[nodiscard]] const QString& mid() const { return m_mid; }

private:
    void hand(QObject* sink);

    QPointer<SfuRoom> m_room;
    QString m_mid;
    QPointer<QObject> m_sink;
};

} // namespace vt
