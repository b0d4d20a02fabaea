/*
 * Keeps a second start from running beside the first by means of a local socket in a folder
 * private to the user. claim() first tries to reach a listener and hand over to it; if nobody
 * answers, it clears the old socket and listens itself. From then on accept() collects each
 * sender's bytes in m_buffers until it hangs up, and emits restoreRequested when they spell the
 * restore message. Receiving needs a running event loop, while the sending side uses blocking
 * waits and does not.
 */
#include "platform/host_log.h"
#include "platform/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt::platform {

namespace {

const QByteArray kRestore = QByteArrayLiteral("restore");
constexpr int kMaxMessage = 64;

// A folder only this user can enter: the runtime folder, or one of ours under the temp folder.
QString privateFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st { };
    // lstat does not follow a symbolic link, so a link is refused here. The mask 077 demands no
    // rights for group and others: mode 0700 passes, 0755 leaves 055 and falls through to the temp
    // folder.
    if (!runtime.isEmpty() && ::lstat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::getuid() && (st.st_mode & 077) == 0) {
        return QString::fromLocal8Bit(runtime);
    }
    const QString dir
        = QDir::tempPath() + QStringLiteral("/vantorell-") + QString::number(::getuid());
    const QByteArray path = QFile::encodeName(dir);
    ::mkdir(path.constData(), 0700);
    // The result of mkdir does not matter, since the folder may exist from an earlier start; what
    // counts is what is there now. A link, a plain file or another user's folder gives an empty
    // string, and claim() then answers Unguarded.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        return {};
    }
    if ((st.st_mode & 077) != 0) {
        ::chmod(path.constData(), 0700);
    }
    return dir;
}

// Compares the user id that the kernel recorded for the other end of the connection, not anything
// the peer sent. If it cannot be read, the peer counts as a stranger.
bool peerIsThisUser(QLocalSocket* socket)
{
    struct ucred cred { };
    socklen_t len = sizeof(cred);
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        return false;
    }
    return cred.uid == ::getuid();
}

class LocalSocketInstance final : public SingleInstance {
public:
    explicit LocalSocketInstance(const QString& key)
        : m_key(key)
    {
    }

    Outcome claim() override
    {
        const QString folder = privateFolder();
        if (folder.isEmpty()) {
            hostLog(QStringLiteral("[单实例] 建锁失败（没有私有目录），按老行为继续启动"));
            return Outcome::Unguarded;
        }
        const QString path = folder + QChar('/') + m_key + QStringLiteral(".sock");
        // Two starts at the same moment must not both take the socket over.
        QLockFile lock(folder + QChar('/') + m_key + QStringLiteral(".lock"));
        lock.tryLock(5000);
        // Has to come before removeServer, which would otherwise delete the socket file of an
        // instance that is still running.
        if (handOver(path)) {
            hostLog(
                QStringLiteral("[单实例] 已经有一个 Vantorell 在跑：把它的窗口叫到前面，本次退出"));
            return Outcome::HandedOver;
        }
        // Nobody answers: what is there is left from a crash.
        QLocalServer::removeServer(path);
        m_server = new QLocalServer(this);
        // Must be set before listen(), because the access rights are applied when the socket is
        // created.
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server->listen(path)) {
            hostLog(QStringLiteral("[单实例] 建锁失败（") + m_server->errorString()
                + QStringLiteral("），按老行为继续启动"));
            return Outcome::Unguarded;
        }
        connect(m_server, &QLocalServer::newConnection, this, &LocalSocketInstance::accept);
        return Outcome::First;
    }

private:
    // True means that a listener accepted the connection, not that it has acted on the message. A
    // missing socket file, or one with no process behind it, fails to connect and gives false.
    static bool handOver(const QString& path)
    {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(1000)) {
            return false;
        }
        socket.write(kRestore);
        socket.flush();
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
        // The disconnect may already be complete, and waiting on an unconnected socket only
        // produces a warning.
        if (socket.state() != QLocalSocket::UnconnectedState) {
            socket.waitForDisconnected(1000);
        }
        return true;
    }

    void accept()
    {
        // One newConnection signal can stand for several waiting sockets, so the queue is drained.
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            // deleteLater leaves the socket alive while the other disconnected handler below still
            // reads from it.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!peerIsThisUser(socket)) {
                socket->abort();
                continue;
            }
            // One byte above the limit, so that an oversized message can be noticed: 65 buffered
            // bytes exceed 64, while memory use stays bounded.
            socket->setReadBufferSize(kMaxMessage + 1);
            QPointer<QLocalSocket> guard(socket);
            auto read = [this, guard] {
                if (!guard) {
                    return;
                }
                QByteArray& buffer = m_buffers[guard.data()];
                buffer += guard->readAll();
                if (buffer.size() > kMaxMessage) {
                    m_buffers.remove(guard.data());
                    guard->abort();
                }
            };
            connect(socket, &QLocalSocket::readyRead, this, read);
            // The message is whole when the sender hangs up; only "restore" does anything.
            connect(socket, &QLocalSocket::disconnected, this, [this, guard, read] {
                read();
                if (!guard) {
                    return;
                }
                // Taking the entry out also keeps the map from holding a key to a socket about to
                // be deleted.
                const QByteArray message = m_buffers.take(guard.data()).trimmed();
                if (message == kRestore) {
                    Q_EMIT restoreRequested();
                }
            });
            // Bytes may have arrived before readyRead was connected, so what is already there is
            // fetched now.
            read();
        }
    }

    QString m_key;
    QLocalServer* m_server = nullptr;
    QHash<QLocalSocket*, QByteArray> m_buffers;
};

} // namespace

std::unique_ptr<SingleInstance> createSingleInstance(const QString& key)
{
    return std::make_unique<LocalSocketInstance>(key);
}

} // namespace vt::platform
