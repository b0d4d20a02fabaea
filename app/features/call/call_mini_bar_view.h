#pragma once

#include "features/call/call_page_view.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vt {

class AppI18n;
class CallController;
class CallMediaEngine;
class CallWindowMediaEngine;
class CallWindowTransport;

// The pill of a one-to-one call that runs in the call window, over the main window's pages:
// who and how long, a tap that brings the call window in front again, and the hang-up. Without
// it a call window hidden behind the main window would leave no trace of a running call.
class CallMiniBarView : public vt::CallPageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the call window feature")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
public:
    // `engine` and `transport` are null in an engine without a call window: never shown.
    CallMiniBarView(CallController& calls, CallMediaEngine& engine, CallWindowTransport* transport,
        AppI18n& i18n, QObject* parent = nullptr);

    // A call is running and the call window shows it.
    [[nodiscard]] bool shown() const;

    // The call window comes forward.
    Q_INVOKABLE void reopen();
    Q_INVOKABLE void hangup();

protected:
    [[nodiscard]] const CallViewState& shownState() const override;
    CallMediaEngine& pictureEngine() override;

private:
    CallController& m_calls;
    CallMediaEngine& m_engine;
    CallWindowMediaEngine* m_windowEngine;
    CallWindowTransport* m_transport;
};

} // namespace vt
