#pragma once

#include "features/call/call_page_view.h"

#include <QPointer>
#include <QQuickItem>

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

namespace vt {

class AppI18n;
class DesktopCallWindow;
class DesktopWindowNative;
class ScreenSharePicker;

// The call window's page: the state the main window pushed, in the words of the call layout;
// the buttons become actions for the main window; the pictures come from the window's own
// engine. Lives as long as the page.
class CallWindowPageView : public vt::CallPageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the call window's route")
    Q_PROPERTY(bool pip READ pip NOTIFY pipChanged)
public:
    CallWindowPageView(DesktopCallWindow& window, DesktopWindowNative& native, AppI18n& i18n,
        ScreenSharePicker& picker, QObject* parent = nullptr);
    ~CallWindowPageView() override;

    [[nodiscard]] QString phase() const override;
    [[nodiscard]] bool video() const override;
    [[nodiscard]] bool caller() const override;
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
    [[nodiscard]] bool inPip() const override { return false; }
    [[nodiscard]] bool canShareScreen() const override;
    [[nodiscard]] bool screenSharing() const override;
    [[nodiscard]] QString bigStream() const override;
    [[nodiscard]] QString smallStream() const override;
    [[nodiscard]] bool pip() const;

    Q_INVOKABLE void attachVideo(const QString& stream, QObject* sink) override;
    Q_INVOKABLE void detachVideo(const QString& stream, QObject* sink) override;

    Q_INVOKABLE void accept();
    Q_INVOKABLE void hangup();
    Q_INVOKABLE void toggleMicrophone();
    Q_INVOKABLE void toggleCamera();
    Q_INVOKABLE void toggleLayout();
    Q_INVOKABLE void openDiagnostics();
    // While sharing: stops. Otherwise opens the picker over `context` and asks the main window
    // to share the pick; a dismissed picker sends nothing.
    Q_INVOKABLE QCoro::QmlTask toggleScreenShare(QQuickItem* context);
    Q_INVOKABLE void togglePip();
    Q_INVOKABLE void dragBegin();
    Q_INVOKABLE void dragUpdate();
    Q_INVOKABLE void dragEnd();

Q_SIGNALS:
    void pipChanged();

private:
    QCoro::Task<> shareScreen(QPointer<QQuickItem> context);

    DesktopCallWindow& m_window;
    DesktopWindowNative& m_native;
    AppI18n& m_i18n;
    ScreenSharePicker& m_picker;
    bool m_picking = false;
    QPointer<QObject> m_localSink;
    QPointer<QObject> m_remoteSink;
};

} // namespace vt
