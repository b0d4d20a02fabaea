/*
 * Carries encoded messages between the two paired ends of a Messenger. send() queues the message
 * to its peer, where deliver() looks up the channel's handler and runs it as a coroutine; the
 * answer returns through a callback that finishes the sender's PendingReply. No reply at all means
 * that there was no handler or that an end went away, while a handler that throws answers with
 * empty bytes.
 */
#include "core/channel/messenger.h"

#include "core/util/log.h"
#include "core/util/spawn.h"

#include <QCoroSignal>
#include <QMetaObject>

#include <memory>

namespace vt {

namespace {

// Where one send waits for its answer. It also wakes when the messenger goes.
class PendingReply : public QObject {
    Q_OBJECT
public:
    void finish(std::optional<QByteArray> reply)
    {
        // The first result wins: an answer and the loss of an end can both arrive, and the waiter
        // is to be woken once.
        if (m_done) {
            return;
        }
        m_done = true;
        m_reply = std::move(reply);
        Q_EMIT finished();
    }
    [[nodiscard]] bool done() const { return m_done; }
    [[nodiscard]] const std::optional<QByteArray>& reply() const { return m_reply; }

Q_SIGNALS:
    void finished();

private:
    bool m_done = false;
    std::optional<QByteArray> m_reply;
};

// The handler is taken by value, so this frame keeps the callable alive if setHandler replaces or
// removes it while its coroutine is suspended.
QCoro::Task<> runHandler(MessengerEnd::Handler handler, QByteArray message,
    std::function<void(std::optional<QByteArray>)> reply)
{
    try {
        QByteArray answer = co_await handler(std::move(message));
        reply(std::move(answer));
    } catch (const std::exception& e) {
        // Channels catch their own failures; anything here answers "not implemented".
        log::warn(u"[通道]", u"处理器抛出异常", QString::fromUtf8(e.what()));
        reply(QByteArray());
    }
}

} // namespace

MessengerEnd::MessengerEnd(QObject* parent)
    : QObject(parent)
{
}

QCoro::Task<std::optional<QByteArray>> MessengerEnd::send(QString channel, QByteArray message)
{
    // Freed later: the waiting coroutine may end inside the object's own signal.
    std::shared_ptr<PendingReply> pending(
        new PendingReply, [](PendingReply* p) { p->deleteLater(); });
    if (!m_peer) {
        co_return std::nullopt;
    }
    connect(
        this, &QObject::destroyed, pending.get(), [p = pending.get()] { p->finish(std::nullopt); });
    // The callback holds only a weak pointer, so an answer that comes after the waiting coroutine
    // has gone is dropped.
    std::weak_ptr<PendingReply> weak = pending;
    QPointer<MessengerEnd> peer = m_peer;
    QMetaObject::invokeMethod(
        m_peer,
        [peer, channel, message, weak] {
            if (!peer) {
                return;
            }
            peer->deliver(channel, message, [weak](std::optional<QByteArray> r) {
                if (auto p = weak.lock()) {
                    p->finish(std::move(r));
                }
            });
        },
        Qt::QueuedConnection);
    // Qt discards a queued call whose target is destroyed first, so the callback would never run.
    // The peer's destruction therefore has to end the wait itself.
    connect(m_peer, &QObject::destroyed, pending.get(),
        [p = pending.get()] { p->finish(std::nullopt); });
    // Waiting for a signal that has already been emitted would never resume.
    if (!pending->done()) {
        co_await qCoro(pending.get(), &PendingReply::finished);
    }
    co_return pending->reply();
}

void MessengerEnd::setHandler(const QString& channel, Handler handler)
{
    if (handler) {
        m_handlers.insert(channel, std::move(handler));
    } else {
        m_handlers.remove(channel);
    }
}

bool MessengerEnd::hasHandler(const QString& channel) const
{
    return m_handlers.contains(channel);
}

void MessengerEnd::deliver(const QString& channel, const QByteArray& message,
    const std::function<void(std::optional<QByteArray>)>& reply)
{
    const auto it = m_handlers.constFind(channel);
    if (it == m_handlers.cend()) {
        // Answered at once, so the sender is not left waiting on a channel nobody serves.
        reply(std::nullopt);
        return;
    }
    // Not this end's: the answer is owed to the caller whatever becomes of this end.
    spawn(nullptr, runHandler(*it, message, reply), QStringLiteral("[通道]"));
}

Messenger::Messenger(QObject* parent)
    : QObject(parent)
    , m_host(new MessengerEnd(this))
    , m_app(new MessengerEnd(this))
{
    // Each end holds the other through a QPointer, which turns null when that end is destroyed;
    // send() and peerHandles() rely on this.
    m_host->m_peer = m_app;
    m_app->m_peer = m_host;
}

} // namespace vt

#include "messenger.moc"
