#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QWindow;

namespace vt::platform {

struct MediaTrack {
    bool playing = false;
    QString title;
    QString artist;
    QString album;
    QString cover; // http or https address, or empty to keep the previous one
    double durationSeconds = 0; // 0 or less leaves the timeline as it was
    double positionSeconds = 0;
};

// One window's entry in the desktop's media controls (now-playing card and media keys).
class MediaControls : public QObject {
    Q_OBJECT
public:
    enum class Button { Play, Pause, PlayPause, Stop, Next, Previous };
    Q_ENUM(Button)

    using QObject::QObject;

    // False when the desktop offers no controls for this window.
    virtual bool enable() = 0;
    virtual void show(const MediaTrack& track) = 0;
    // The current lyric line of the track ("" takes it away).
    virtual void showLyric(const QString& line) { (void)line; }
    // Status closed, display cleared; the controls stay for the next track.
    virtual void clear() = 0;
    // The window is going: the controls leave the desktop.
    virtual void release() = 0;

Q_SIGNALS:
    // May arrive on any thread.
    void buttonPressed(vt::platform::MediaControls::Button button);
};

// Controls for `window`; `serial` tells the windows of this process apart.
std::unique_ptr<MediaControls> createMediaControls(QWindow* window, int serial);

} // namespace vt::platform
