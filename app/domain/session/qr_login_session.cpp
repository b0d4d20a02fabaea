/*
 * Signs the desktop in over a websocket of its own. start() opens the client, whose "init" and
 * "ping" frames, along with a timer, make requestQr() ask for a code; "codeLoginQr" brings the
 * address to show and "tokenLogin" the session, which goes to the token handler. Success closes
 * the connection and leaves m_done set, so start() and restart() then do nothing; a failure clears
 * m_done and allows another try.
 */
#include "domain/session/qr_login_session.h"

#include "core/config/app_config.h"
#include "core/net/api_exception.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "domain/session/session_service.h"

namespace vt {

QrLoginSession::QrLoginSession(
    QString url, Clock& clock, WsClient::Connector connector, TokenHandler onToken, QObject* parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_clock(clock)
    , m_connector(std::move(connector))
    , m_onToken(std::move(onToken))
{
}

QrLoginSession::~QrLoginSession()
{
    teardown();
}

void QrLoginSession::start()
{
    if (m_client || m_done) {
        return;
    }
    m_client = std::make_unique<WsClient>(m_url, m_clock, m_connector);
    // Both signals are connected before connect() so that the first status changes are not missed.
    connect(m_client.get(), &WsClient::eventReceived, this, &QrLoginSession::onEvent);
    connect(m_client.get(), &WsClient::statusChanged, this, &QrLoginSession::onStatus);
    auto connecting = m_client->connect();
    m_requestTimer = m_clock.createTimer(this);
    connect(m_requestTimer.get(), &ClockTimer::timeout, this, &QrLoginSession::requestQr);
    // "init" and "ping" also trigger a request; the timer adds one every 50,000 ms, that is 50
    // seconds apart.
    m_requestTimer->start(kRequestIntervalMs);
}

void QrLoginSession::restart()
{
    if (m_done) {
        return;
    }
    teardown();
    setState(QString(), QrLoginPhase::connecting, QString());
    start();
}

void QrLoginSession::dispose()
{
    teardown();
}

void QrLoginSession::teardown()
{
    m_requestTimer.reset();
    if (!m_client) {
        return;
    }
    // After the move m_client is null, so requestQr() returns early. The signals are cut before
    // dispose() so that closing cannot reach onStatus() and turn the phase to failed.
    std::unique_ptr<WsClient> client = std::move(m_client);
    client->disconnect(this);
    // No closing "close" frame: the server forgets the code with the connection.
    client->dispose();
    // Deleted later because teardown() can run while the client is still emitting eventReceived,
    // by way of onEvent() and onTokenLogin().
    client.release()->deleteLater();
}

void QrLoginSession::requestQr()
{
    if (!m_client || m_done) {
        return;
    }
    m_client->send(QJsonObject {
        { QStringLiteral("type"), QStringLiteral("pong") },
        { QStringLiteral("isQrLogin"), true },
    });
}

void QrLoginSession::onEvent(const WsEvent& event)
{
    if (event.type == u"init" || event.type == u"ping") {
        requestQr();
    } else if (event.type == u"codeLoginQr") {
        const QString url = json::asText(event.top(QStringLiteral("qrurl")));
        if (url.isEmpty()) {
            return;
        }
        // The address signs a session in: it never goes to the log.
        log::line(QStringLiteral("[扫码登录] 二维码已就绪"));
        setState(url, QrLoginPhase::waiting, m_message);
    } else if (event.type == u"tokenLogin") {
        spawn(onTokenLogin(event.data()), QStringLiteral("[扫码登录]"));
    }
}

OwnedTask<> QrLoginSession::onTokenLogin(QJsonObject data)
{
    if (m_done || data.isEmpty()) {
        co_return;
    }
    // Set before the await: a second "tokenLogin" that arrives while the handler runs is dropped.
    m_done = true;
    if (m_requestTimer) {
        m_requestTimer->stop();
    }
    log::line(QStringLiteral("[扫码登录] 手机已确认，服务端推来了登录态"));
    setState(m_qrUrl, QrLoginPhase::confirmed, m_message);
    QString failure;
    try {
        co_await m_onToken(std::move(data));
    } catch (const ApiException& e) {
        failure = e.toString();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure.isEmpty()) {
        teardown();
        co_return;
    }
    log::line(QStringLiteral("[扫码登录] 登录态落盘失败：") + failure);
    // The connection stays open here, so a later "tokenLogin" or a restart() can try again.
    m_done = false;
    setState(m_qrUrl, QrLoginPhase::failed, failure);
}

void QrLoginSession::onStatus(WsStatus status)
{
    switch (status) {
    case WsStatus::connecting:
        if (m_qrUrl.isEmpty()) {
            setState(m_qrUrl, QrLoginPhase::connecting, m_message);
        }
        break;
    case WsStatus::reconnecting:
        // A code already shown makes a dropped connection a failure with a message; without one
        // the phase just stays connecting.
        if (!m_qrUrl.isEmpty()) {
            setState(
                m_qrUrl, QrLoginPhase::failed, QStringLiteral("与服务端的连接已断开，正在重连…"));
        } else {
            setState(m_qrUrl, QrLoginPhase::connecting, m_message);
        }
        break;
    case WsStatus::closed:
        if (!m_done) {
            setState(m_qrUrl, QrLoginPhase::failed, QStringLiteral("与服务端的连接已断开"));
        }
        break;
    case WsStatus::idle:
    case WsStatus::connected:
        break;
    }
}

void QrLoginSession::setState(QString qrUrl, QrLoginPhase phase, QString message)
{
    if (qrUrl == m_qrUrl && phase == m_phase && message == m_message) {
        return;
    }
    m_qrUrl = std::move(qrUrl);
    m_phase = phase;
    m_message = std::move(message);
    Q_EMIT stateChanged();
}

} // namespace vt
