#pragma once

#include "core/util/owned_task.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class AppI18n;
class MediaPlayback;
class MediaSaver;
class NoticeBus;
class Router;

// The video viewer: opens the video (fetched through the app's network and cached, then
// played from the file), play and pause, seeking, retry after a failure, and saving.
class VideoPreviewController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the media viewer's factory")
    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    // Width over height; 16:9 until the video tells.
    Q_PROPERTY(qreal aspectRatio READ aspectRatio NOTIFY progressChanged)
    // Milliseconds, as reals so screens compute with them directly.
    Q_PROPERTY(qreal position READ position NOTIFY progressChanged)
    Q_PROPERTY(qreal duration READ duration NOTIFY progressChanged)
    // The part that can play, 0 to 1.
    Q_PROPERTY(qreal buffered READ buffered NOTIFY progressChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
public:
    enum State { Opening, Ready, Failed };
    Q_ENUM(State)

    struct Services {
        MediaSaver& saver;
        NoticeBus& notices;
        AppI18n& i18n;
        Router& router;
    };

    VideoPreviewController(
        QString url, QString fileName, Services services, QObject* parent = nullptr);
    ~VideoPreviewController() override;

    [[nodiscard]] const QString& url() const { return m_url; }
    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool playing() const;
    [[nodiscard]] qreal aspectRatio() const;
    [[nodiscard]] qreal position() const;
    [[nodiscard]] qreal duration() const;
    [[nodiscard]] qreal buffered() const;
    [[nodiscard]] bool saving() const { return m_saving; }
    // The Qt Multimedia player while one is open (tests look at it).
    [[nodiscard]] QObject* player() const;

    // Where the picture goes (the page's video output); none plays without a picture.
    Q_INVOKABLE void setVideoOutput(QQuickItem* output);
    // The page is going: the player lets the output go now, while the output can still take
    // frames (GStreamer hands them over from its own thread until then), and no new player
    // is made.
    Q_INVOKABLE void release();
    // Runs when the page first shows, and by retry().
    Q_INVOKABLE void open();
    OwnedTask<> openNow();
    Q_INVOKABLE void retry();
    // Pauses a playing video, plays a paused one.
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void seek(qreal ms);
    Q_INVOKABLE void save();
    OwnedTask<> saveNow();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void stateChanged();
    void playingChanged();
    void progressChanged();
    void savingChanged();

private:
    void setState(State state);
    void fail(const QString& error);
    void dropPlayer(bool announce = true);

    QString m_url;
    QString m_fileName;
    Services m_services;
    State m_state = Opening;
    bool m_saving = false;
    MediaPlayback* m_player = nullptr;
    QPointer<QQuickItem> m_output;
    bool m_outputGone = false;
    // Moves on with every opening, so an older one never touches a newer one.
    quint64 m_generation = 0;
};

} // namespace vt
