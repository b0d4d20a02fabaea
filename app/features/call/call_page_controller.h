#pragma once

#include "core/util/owned_task.h"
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

protected:
    [[nodiscard]] const CallViewState& shownState() const override;
    CallMediaEngine& pictureEngine() override { return m_s.engine; }

private:
    OwnedTask<> shareScreen(QPointer<QQuickItem> context);
    QCoro::Task<> showDiagnostics(QPointer<QQuickItem> context);

    CallPageServices m_s;
    bool m_picking = false;
};

} // namespace vt
