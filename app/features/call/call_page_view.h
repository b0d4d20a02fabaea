#pragma once

#include "core/ui/call_video_source.h"
#include "domain/call/call_view_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

class AppI18n;
class CallMediaEngine;

// What the call layouts show of a call, wherever its state comes from: the main window's call
// controller, or the state the main window pushes to the call window. The views hand their
// video sinks to whichever engine shows the pictures.
// The base named in full: the QML type registrar finds types of other modules only so.
class CallPageView : public vt::CallVideoSource {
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
    explicit CallPageView(AppI18n& i18n, QObject* parent = nullptr);

    [[nodiscard]] QString phase() const;
    [[nodiscard]] bool video() const;
    [[nodiscard]] bool caller() const;
    // Connected, or connecting as the caller.
    [[nodiscard]] bool talking() const;
    [[nodiscard]] QString displayName() const;
    [[nodiscard]] QString peerAvatar() const;
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QString durationText() const;
    [[nodiscard]] bool microphoneEnabled() const;
    [[nodiscard]] bool cameraEnabled() const;
    [[nodiscard]] bool speakerEnabled() const;
    [[nodiscard]] bool hasLocalStream() const;
    [[nodiscard]] bool hasRemoteStream() const;
    [[nodiscard]] bool remoteBig() const;
    [[nodiscard]] bool inPip() const;
    [[nodiscard]] bool canShareScreen() const;
    [[nodiscard]] bool screenSharing() const;
    [[nodiscard]] QString bigStream() const;
    [[nodiscard]] QString smallStream() const;

    // The "local" or "remote" picture.
    void attachVideo(const QString& stream, QObject* sink) override;
    void detachVideo(const QString& stream, QObject* sink) override;

    [[nodiscard]] QObject* localSink() const { return m_localSink; }
    [[nodiscard]] QObject* remoteSink() const { return m_remoteSink; }

Q_SIGNALS:
    void changed();

protected:
    // The state on show.
    [[nodiscard]] virtual const CallViewState& shownState() const = 0;
    // The engine that draws the pictures.
    virtual CallMediaEngine& pictureEngine() = 0;
    // Takes the attached sinks back from `engine` (a view that goes calls it).
    void releaseVideo(CallMediaEngine& engine);

    AppI18n& m_i18n;

private:
    QPointer<QObject> m_localSink;
    QPointer<QObject> m_remoteSink;
};

} // namespace vt
