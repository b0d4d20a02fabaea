/*
 * Joins the websocket client to the router and supplies the built-in handlers for ping, pong and
 * init. Events go from the client's signal through the router to a handler; the id of an init
 * comes back by way of the credential store to acceptClientId. The started flag guards both
 * start() and that late id, and the signal links are made in start() and cut in stop(), dispose()
 * or the destructor.
 */
#include "core/ws/ws_service.h"

#include "core/store/credential_store.h"
#include "core/util/json.h"
#include "core/util/log.h"

namespace vt {

QHash<QString, WsRouter::Handler> protocolWsHandlers(WsClient& client,
    std::function<void(const QString&)> onClientId, std::function<void(bool)> onMultiport,
    CredentialStore& store)
{
    QHash<QString, WsRouter::Handler> handlers;
    // The handlers may be kept longer than the client. QPointer turns null when the client is
    // destroyed, and a ping then goes unanswered.
    QPointer<WsClient> weakClient(&client);
    handlers.insert(QStringLiteral("ping"), [weakClient](const WsEvent&) -> QCoro::Task<> {
        if (weakClient) {
            weakClient->send(QJsonObject { { QStringLiteral("type"), QStringLiteral("pong") } });
        }
        co_return;
    });
    handlers.insert(QStringLiteral("pong"),
        [onMultiport = std::move(onMultiport)](const WsEvent& event) -> QCoro::Task<> {
            // Set for true, the number 1 or the text "1". Anything else, such as 2, "true" or a
            // missing key, counts as false and is still reported.
            const QJsonValue flag = event.top(QStringLiteral("multiport"));
            const bool multiport = (flag.isBool() && flag.toBool())
                || (flag.isDouble() && flag.toDouble() == 1.0)
                || (flag.isString() && flag.toString() == QLatin1String("1"));
            if (onMultiport) {
                onMultiport(multiport);
            }
            co_return;
        });
    QPointer<CredentialStore> weakStore(&store);
    handlers.insert(QStringLiteral("init"),
        [weakStore, onClientId = std::move(onClientId)](const WsEvent& event) -> QCoro::Task<> {
            const QString id = json::asText(event.top(QStringLiteral("client_id")));
            if (id.isEmpty() || !weakStore) {
                co_return;
            }
            // Copy before suspending: the handler object may be replaced meanwhile.
            const auto callback = onClientId;
            // The id is handed on only once it is saved. If saving throws, the callback is skipped
            // and the exception passes to whoever awaits this handler.
            co_await weakStore->saveClientId(id);
            if (callback) {
                callback(id);
            }
        });
    return handlers;
}

WsService::WsService(WsClient& client, CredentialStore& store, QObject* parent)
    : QObject(parent)
    , m_client(client)
{
    // An init handler can resume after this service is gone, so its callback tests a guarded
    // pointer instead of capturing this.
    QPointer<WsService> self(this);
    m_router.registerAll(protocolWsHandlers(
        client,
        [self](const QString& id) {
            if (self) {
                self->acceptClientId(id);
            }
        },
        [](bool) {}, store));
}

WsService::~WsService()
{
    // Members are destroyed before the QObject base drops its connections, so the links are cut
    // here to keep their lambdas away from a dead router.
    QObject::disconnect(m_eventLink);
    QObject::disconnect(m_statusLink);
}

void WsService::acceptClientId(const QString& id)
{
    if (!m_started) {
        return; // stopped while the id was being saved
    }
    m_clientId = id;
    if (m_onClientId) {
        m_onClientId(id);
    }
}

void WsService::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    m_eventLink = connect(&m_client, &WsClient::eventReceived, this, [this](const WsEvent& event) {
        // Not awaited: a handler that waits does not hold back the next event.
        auto task = m_router.dispatch(event);
    });
    m_statusLink = connect(&m_client, &WsClient::statusChanged, this, [this](WsStatus status) {
        log::line(QStringLiteral("[WS] 状态：") + toString(status));
        Q_EMIT statusChanged(status);
    });
    // Comes after both links are made, so that no status or event raised while connecting is
    // missed.
    auto task = m_client.connect();
}

QCoro::Task<> WsService::stop()
{
    // Everything is reset before the wait, so nothing that arrives during the close is relayed and
    // an id still being saved is refused by acceptClientId.
    m_started = false;
    QObject::disconnect(m_eventLink);
    QObject::disconnect(m_statusLink);
    m_clientId.reset();
    co_await m_client.close(true);
}

OwnedTask<> WsService::restart()
{
    // start() returns at once while the started flag is set, so stop() has to run first.
    co_await stop();
    start();
}

bool WsService::send(const QJsonObject& frame)
{
    return m_client.send(frame);
}

void WsService::dispose()
{
    m_started = false;
    QObject::disconnect(m_eventLink);
    QObject::disconnect(m_statusLink);
    m_clientId.reset();
    m_client.dispose();
}

} // namespace vt
