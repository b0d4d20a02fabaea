#pragma once

#include "core/util/owned_task.h"
#include "core/ws/ws_client.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace vt {

class Clock;
class ClockTimer;

namespace qrlogin {
Q_NAMESPACE
enum class QrLoginPhase {
    connecting, // no code yet
    waiting, // a code is shown, waiting for the phone
    confirmed, // the phone confirmed; the session is being applied
    failed, // see message
};
Q_ENUM_NS(QrLoginPhase)
} // namespace qrlogin
using qrlogin::QrLoginPhase;

// The QR sign-in exchange of the desktop sign-in panel: a websocket of its own to the
// backend asks for a sign-in code, publishes the code's address to draw, and hands the
// session that the phone confirmed to `onToken`, then closes. One per showing of the panel.
class QrLoginSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString qrUrl READ qrUrl NOTIFY stateChanged)
    Q_PROPERTY(vt::QrLoginPhase phase READ phase NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
public:
    static constexpr qint64 kRequestIntervalMs = 50'000;

    using TokenHandler = std::function<QCoro::Task<>(QJsonObject payload)>;

    // On AppConfig's websocket address; a confirmed payload goes to the container's
    // SessionService.
    QrLoginSession(QString url, Clock& clock, WsClient::Connector connector, TokenHandler onToken,
        QObject* parent = nullptr);
    ~QrLoginSession() override;

    [[nodiscard]] QString qrUrl() const { return m_qrUrl; }
    [[nodiscard]] QrLoginPhase phase() const { return m_phase; }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] bool isDone() const { return m_done; }
    [[nodiscard]] bool hasConnection() const { return m_client != nullptr; }

    // Opens the connection; nothing when one exists or the session is done.
    Q_INVOKABLE void start();
    // Unless done: a fresh connection from the initial state (the panel's retry).
    Q_INVOKABLE void restart();
    // Closes the connection for good.
    void dispose();

Q_SIGNALS:
    void stateChanged();

private:
    void requestQr();
    void onEvent(const WsEvent& event);
    void onStatus(WsStatus status);
    OwnedTask<> onTokenLogin(QJsonObject data);
    void setState(QString qrUrl, QrLoginPhase phase, QString message);
    void teardown();

    QString m_url;
    Clock& m_clock;
    WsClient::Connector m_connector;
    TokenHandler m_onToken;
    std::unique_ptr<WsClient> m_client;
    std::unique_ptr<ClockTimer> m_requestTimer;
    bool m_done = false;
    QString m_qrUrl;
    QrLoginPhase m_phase = QrLoginPhase::connecting;
    QString m_message;
};

} // namespace vt
