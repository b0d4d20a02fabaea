#pragma once

#include "features/call/call_page_view.h"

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
class CallPageController : public vt::CallPageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the call route")
public:
    explicit CallPageController(CallPageServices services, QObject* parent = nullptr);
    ~CallPageController() override;

    [[nodiscard]] QString phase() const override;
    [[nodiscard]] bool video() const override;
    [[nodiscard]] bool caller() const override;
    // Connected, or connecting as the caller.
    [[nodiscard]] bool talking() const override;
    [[nodiscard]] QString displayName() const override;
    [[nodiscard]] QString peerAvatar() const override;
    [[nodiscard]] QString statusText() const override;
    [[nodiscard]] QString durationText() const override;
    [[nodiscard]] bool microphoneEnabled() const override;
    [[nodiscard]] bool cameraEnabled() const override;
    [[nodiscard]] bool speakerEnabled() const override;
    [[nodiscard]] bool hasLocalStream() const override;
    [[nodiscard]] bool hasRemoteStream() const override;
    [[nodiscard]] bool remoteBig() const override;
    [[nodiscard]] bool inPip() const override;
    [[nodiscard]] bool canShareScreen() const override;
    [[nodiscard]] bool screenSharing() const override;
    [[nodiscard]] QString bigStream() const override;
    [[nodiscard]] QString smallStream() const override;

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
    Q_INVOKABLE void attachVideo(const QString& stream, QObject* sink) override;
    Q_INVOKABLE void detachVideo(const QString& stream, QObject* sink) override;

    [[nodiscard]] QObject* localSink() const { return m_localSink; }
    [[nodiscard]] QObject* remoteSink() const { return m_remoteSink; }

private:
    QCoro::Task<> shareScreen(QPointer<QQuickItem> context);
    QCoro::Task<> showDiagnostics(QPointer<QQuickItem> context);

    CallPageServices m_s;
    QPointer<QObject> m_localSink;
    QPointer<QObject> m_remoteSink;
    bool m_picking = false;
};

} // namespace vt
