#pragma once

#include "core/util/owned_task.h"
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

    [[nodiscard]] bool pip() const;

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

protected:
    [[nodiscard]] const CallViewState& shownState() const override;
    // The window's own engine, made on first use.
    CallMediaEngine& pictureEngine() override;

private:
    OwnedTask<> shareScreen(QPointer<QQuickItem> context);

    DesktopCallWindow& m_window;
    DesktopWindowNative& m_native;
    ScreenSharePicker& m_picker;
    bool m_picking = false;
};

} // namespace vt
