#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

// What the call layouts show of a call, wherever its state comes from: the main window's call
// controller, or the state the main window pushes to the call window. The views hand their
// video sinks to whichever engine shows the pictures.
class CallPageView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A view of the call page or the call window")
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(bool video READ video NOTIFY changed)
    Q_PROPERTY(bool caller READ caller NOTIFY changed)
    Q_PROPERTY(bool talking READ talking NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString peerAvatar READ peerAvatar NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    Q_PROPERTY(bool microphoneEnabled READ microphoneEnabled NOTIFY changed)
    Q_PROPERTY(bool cameraEnabled READ cameraEnabled NOTIFY changed)
    Q_PROPERTY(bool speakerEnabled READ speakerEnabled NOTIFY changed)
    Q_PROPERTY(bool hasLocalStream READ hasLocalStream NOTIFY changed)
    Q_PROPERTY(bool hasRemoteStream READ hasRemoteStream NOTIFY changed)
    Q_PROPERTY(bool remoteBig READ remoteBig NOTIFY changed)
    Q_PROPERTY(bool inPip READ inPip NOTIFY changed)
    Q_PROPERTY(bool canShareScreen READ canShareScreen NOTIFY changed)
    Q_PROPERTY(bool screenSharing READ screenSharing NOTIFY changed)
    // "local", "remote" or "" (nothing to show big); the small one is the other stream.
    Q_PROPERTY(QString bigStream READ bigStream NOTIFY changed)
    Q_PROPERTY(QString smallStream READ smallStream NOTIFY changed)
public:
    using QObject::QObject;

    [[nodiscard]] virtual QString phase() const = 0;
    [[nodiscard]] virtual bool video() const = 0;
    [[nodiscard]] virtual bool caller() const = 0;
    [[nodiscard]] virtual bool talking() const = 0;
    [[nodiscard]] virtual QString displayName() const = 0;
    [[nodiscard]] virtual QString peerAvatar() const = 0;
    [[nodiscard]] virtual QString statusText() const = 0;
    [[nodiscard]] virtual QString durationText() const = 0;
    [[nodiscard]] virtual bool microphoneEnabled() const = 0;
    [[nodiscard]] virtual bool cameraEnabled() const = 0;
    [[nodiscard]] virtual bool speakerEnabled() const = 0;
    [[nodiscard]] virtual bool hasLocalStream() const = 0;
    [[nodiscard]] virtual bool hasRemoteStream() const = 0;
    [[nodiscard]] virtual bool remoteBig() const = 0;
    [[nodiscard]] virtual bool inPip() const = 0;
    [[nodiscard]] virtual bool canShareScreen() const = 0;
    [[nodiscard]] virtual bool screenSharing() const = 0;
    [[nodiscard]] virtual QString bigStream() const = 0;
    [[nodiscard]] virtual QString smallStream() const = 0;

    // A view hands over the sink of its video output for the "local" or "remote" picture;
    // detaching only takes effect for the sink that is attached.
    Q_INVOKABLE virtual void attachVideo(const QString& stream, QObject* sink) = 0;
    Q_INVOKABLE virtual void detachVideo(const QString& stream, QObject* sink) = 0;

Q_SIGNALS:
    void changed();
};

} // namespace vt
