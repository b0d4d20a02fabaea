#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroQmlTask>
#include <QCoroTask>

namespace vt {

class AppI18n;
class CallMediaEngine;
class Clock;
class Dialogs;
class MediaSaver;
class NoticeBus;
class OneToOneCallController;
class ScreenSharePicker;

// What the call page works with.
struct CallPageServices {
    OneToOneCallController& calls;
    CallMediaEngine& engine;
    AppI18n& i18n;
    NoticeBus& notices;
    Dialogs& dialogs;
    ScreenSharePicker& picker;
    MediaSaver& saver;
    Clock& clock;
};

// The call page's view of the current one-to-one call: the published state in the words the
// screens use, the controller's operations, and the engine's video handed to the page's
// views. Lives as long as the page; while it lives the controller knows the page is open, and
// when it goes it returns the controller to idle.
class CallPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the call route")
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
    explicit CallPageController(CallPageServices services, QObject* parent = nullptr);
    ~CallPageController() override;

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

    Q_INVOKABLE void accept();
    Q_INVOKABLE void hangup();
    Q_INVOKABLE void toggleMicrophone();
    Q_INVOKABLE void toggleSpeaker();
    Q_INVOKABLE void toggleCamera();
    Q_INVOKABLE void switchCamera();
    Q_INVOKABLE void toggleLayout();
    // The small-window mode does not exist on this platform.
    Q_INVOKABLE void minimizeToPip() { }
    // While sharing: stops. Otherwise opens the picker over `context` and shares the pick;
    // a dismissed picker changes nothing.
    Q_INVOKABLE QCoro::QmlTask toggleScreenShare(QQuickItem* context);
    // The diagnostics sheet over `context`, live while the call runs.
    Q_INVOKABLE QCoro::QmlTask openDiagnostics(QQuickItem* context);

    // A view hands over the sink of its video output for the "local" or "remote" picture;
    // detaching only takes effect for the sink that is attached.
    Q_INVOKABLE void attachVideo(const QString& stream, QObject* sink);
    Q_INVOKABLE void detachVideo(const QString& stream, QObject* sink);

    [[nodiscard]] QObject* localSink() const { return m_localSink; }
    [[nodiscard]] QObject* remoteSink() const { return m_remoteSink; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> shareScreen(QPointer<QQuickItem> context);
    QCoro::Task<> showDiagnostics(QPointer<QQuickItem> context);

    CallPageServices m_s;
    QPointer<QObject> m_localSink;
    QPointer<QObject> m_remoteSink;
    bool m_picking = false;
};

} // namespace vt
