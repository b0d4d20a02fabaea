#pragma once

#include "core/util/owned_task.h"
#include "core/ws/ws_client.h"
#include "core/ws/ws_router.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace vt {

class CredentialStore;

// The built-in protocol handlers: "ping" answered with "pong", "pong" (liveness only; its
// "multiport" flag goes to `onMultiport`), "init" (the client id saved, then handed on).
[[nodiscard]] QHash<QString, WsRouter::Handler> protocolWsHandlers(WsClient& client,
    std::function<void(const QString&)> onClientId, std::function<void(bool)> onMultiport,
    CredentialStore& store);

// The single owner of the main connection: started and stopped with the session; relays the
// client's status and hands every event to the router.
class WsService : public QObject {
    Q_OBJECT
    Q_PROPERTY(vt::WsStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool connected READ isConnected NOTIFY statusChanged)
public:
    WsService(WsClient& client, CredentialStore& store, QObject* parent = nullptr);
    ~WsService() override;

    // Connects (not awaited). A second start while started does nothing.
    void start();
    // Forgets the client id and closes the connection gracefully. The closing status is not
    // relayed.
    QCoro::Task<> stop();
    // Started by the list page, awaited by no one.
    OwnedTask<> restart();
    bool send(const QJsonObject& frame);

    [[nodiscard]] bool isStarted() const { return m_started; }
    [[nodiscard]] bool isConnected() const { return m_client.status() == WsStatus::connected; }
    [[nodiscard]] WsStatus status() const { return m_client.status(); }
    // The id of the server's last "init"; none before it and after stop().
    [[nodiscard]] const std::optional<QString>& clientId() const { return m_clientId; }
    void setOnClientId(std::function<void(const QString&)> callback)
    {
        m_onClientId = std::move(callback);
    }
    [[nodiscard]] WsRouter& router() { return m_router; }
    [[nodiscard]] WsClient& client() { return m_client; }
    void dispose();

Q_SIGNALS:
    void statusChanged(vt::WsStatus status);

private:
    void acceptClientId(const QString& id);

    WsClient& m_client;
    WsRouter m_router;
    bool m_started = false;
    std::optional<QString> m_clientId;
    std::function<void(const QString&)> m_onClientId;
    QMetaObject::Connection m_eventLink;
    QMetaObject::Connection m_statusLink;
};

} // namespace vt
