#pragma once

#include "core/util/owned_task.h"
#include "domain/call/call_window_protocol.h"

#include <QJsonArray>
#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

class CallController;
class CallMediaEngine;
class CallWindowListener;
class CallWindowMediaEngine;
class CallWindowTransport;
class MessengerEnd;
class OneToOneCallController;
class Router;

// What the call host works with. `transport` and `end` are null when the engine has no call
// window; `baseIce` is the configured STUN list, `turnIce` the backend's TURN servers.
struct CallWindowHostServices {
    CallController& calls;
    CallMediaEngine& engine;
    Router& router;
    CallWindowTransport* transport = nullptr;
    MessengerEnd* end = nullptr;
    std::function<QJsonArray()> baseIce;
    std::function<QCoro::Task<QJsonArray>()> turnIce;
    // Opens the diagnostics sheet in the main window; false when it has nowhere to show it.
    std::function<bool()> showDiagnostics;
};

// Shows the current one-to-one call: in the call window while the media engine is the window
// proxy (opened per call, state pushed on every change, the window's actions and reports
// routed back, the window closed at the end and a lost window hung up), else as the call page
// of the main window.
class CallWindowHost : public QObject {
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/message/call");

    explicit CallWindowHost(CallWindowHostServices services, QObject* parent = nullptr);
    ~CallWindowHost() override;

    [[nodiscard]] bool routePushed() const { return m_routePushed; }
    [[nodiscard]] bool windowActive() const { return m_windowActive; }
    [[nodiscard]] bool windowPath() const { return m_windowEngine != nullptr; }
    // The token of the call the window is planned for; empty between calls.
    [[nodiscard]] const QString& token() const { return m_token; }

    // The call window's reports, as the listener hands them over.
    void onWindowEvent(const QString& event, const QVariantMap& payload);
    void onWindowAction(const QString& action, const QVariantMap& payload);

Q_SIGNALS:
    // The ICE list of a plan is settled and handed to the transport.
    void planned();

private:
    void sync();
    void planIfNeeded();
    OwnedTask<> plan(QString key, QString token);
    void pushState();
    void onWindowLost();
    void closeWindow();
    void popRoute();
    [[nodiscard]] bool ofThisCall(const QVariantMap& payload) const;

    CallWindowHostServices m_s;
    CallWindowMediaEngine* m_windowEngine = nullptr;
    std::unique_ptr<CallWindowListener> m_listener;
    std::optional<CallWindowSpec> m_plannedSpec;
    QString m_planKey;
    QString m_token;
    bool m_routePushed = false;
    bool m_windowActive = false;
};

} // namespace vt
