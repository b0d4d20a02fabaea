#pragma once

#include "core/channel/app_export.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace vt {

// One end of a messenger: sends encoded messages to the other end's handlers and answers the
// other end's messages with its own. Every delivery is queued, so each side owns its copies.
// Used on the messenger's thread; work from another thread posts to it first.
class VANTORELL_APP_EXPORT MessengerEnd : public QObject {
    Q_OBJECT
public:
    // Answers one message with the encoded reply.
    using Handler = std::function<QCoro::Task<QByteArray>(QByteArray)>;

    // Nothing when the other end has no handler for `channel` or the messenger went away.
    QCoro::Task<std::optional<QByteArray>> send(QString channel, QByteArray message);
    // No handler removes the channel's handler.
    void setHandler(const QString& channel, Handler handler);
    [[nodiscard]] bool hasHandler(const QString& channel) const;
    // Whether the other end answers `channel` (the host's channels are set before the engine).
    [[nodiscard]] bool peerHandles(const QString& channel) const
    {
        return m_peer && m_peer->hasHandler(channel);
    }

private:
    friend class Messenger;
    explicit MessengerEnd(QObject* parent);
    void deliver(const QString& channel, const QByteArray& message,
        const std::function<void(std::optional<QByteArray>)>& reply);

    QPointer<MessengerEnd> m_peer;
    QHash<QString, Handler> m_handlers;
};

// The seam through which an engine talks to the host: the host holds one end, the engine
// the other. Channels are named; the codec sits above this in MethodChannel.
class VANTORELL_APP_EXPORT Messenger : public QObject {
    Q_OBJECT
public:
    explicit Messenger(QObject* parent = nullptr);

    [[nodiscard]] MessengerEnd* host() const { return m_host; }
    [[nodiscard]] MessengerEnd* app() const { return m_app; }

private:
    MessengerEnd* m_host;
    MessengerEnd* m_app;
};

// The engine provides its end; there is no default one.
} // namespace vt
