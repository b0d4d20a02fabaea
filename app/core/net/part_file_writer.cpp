/*
 * Runs file operations in the background without holding a pool thread while idle.
 * PartFileWriter's methods only post closures to the shared Queue; the first post after an idle
 * spell starts drain(), which runs jobs until none is left. The mutex covers the job list and
 * m_running, while m_error, once set, turns later writes into no-ops and is what create() and
 * close() answer with.
 */
#include "core/net/part_file_writer.h"

#include <QFile>
#include <QMutex>
#include <QPromise>
#include <QThreadPool>

#include <deque>
#include <functional>

namespace vt {

// The file and its jobs. The jobs run one at a time, in order, on a pool thread; the file
// and the failure are touched by them only.
class PartFileWriter::Queue : public std::enable_shared_from_this<Queue> {
public:
    Queue(const QString& path, QIODevice::OpenMode mode, QFileDevice::Permissions permissions)
        : m_file(path)
        , m_mode(mode)
        , m_permissions(permissions)
    {
        m_failure.start();
    }

    [[nodiscard]] QFuture<void> failure() { return m_failure.future(); }

    // Runs `job` on a pool thread once the jobs posted before it have run.
    void post(std::function<void(Queue&)> job)
    {
        const QMutexLocker lock(&m_mutex);
        m_jobs.push_back(std::move(job));
        // A running drain() picks this job up, because it clears m_running under the same lock
        // under which it finds the list empty. Starting a second one would let two jobs touch the
        // file at once. The captured shared pointer keeps the queue alive until drain() returns,
        // even when the PartFileWriter is already gone.
        if (!m_running) {
            m_running = true;
            QThreadPool::globalInstance()->start([self = shared_from_this()] { self->drain(); });
        }
    }

    // Like post, for a job whose answer the caller waits for.
    QFuture<QString> ask(std::function<QString(Queue&)> job)
    {
        // std::function needs a copyable closure and QPromise is move-only, hence the shared
        // pointer.
        auto answer = std::make_shared<QPromise<QString>>();
        QFuture<QString> done = answer->future();
        answer->start();
        post([answer, job = std::move(job)](Queue& queue) {
            answer->addResult(job(queue));
            answer->finish();
        });
        return done;
    }

    QString create()
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly, m_permissions)) {
            fail(m_file.errorString());
        }
        return m_error;
    }

    void write(const QByteArray& data)
    {
        if (!m_error.isEmpty()) {
            return;
        }
        // After a successful create() the file is already open, so m_mode plays no part.
        if (!m_file.isOpen() && !m_file.open(m_mode, m_permissions)) {
            fail(m_file.errorString());
            return;
        }
        if (m_file.write(data) != data.size()) {
            fail(m_file.errorString());
        }
    }

    QString close()
    {
        m_file.close();
        return m_error;
    }

private:
    void fail(const QString& error)
    {
        if (m_error.isEmpty()) {
            m_error = error;
            m_failure.finish();
        }
    }

    void drain()
    {
        for (;;) {
            std::function<void(Queue&)> job;
            {
                const QMutexLocker lock(&m_mutex);
                if (m_jobs.empty()) {
                    m_running = false;
                    return;
                }
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // The job runs with the lock released, so post() never waits for the disk.
            job(*this);
        }
    }

    QMutex m_mutex;
    std::deque<std::function<void(Queue&)>> m_jobs;
    bool m_running = false;

    QFile m_file;
    const QIODevice::OpenMode m_mode;
    const QFileDevice::Permissions m_permissions;
    QString m_error;
    // Destroyed unfinished, the promise cancels its future, which tells a watcher that no failure
    // came.
    QPromise<void> m_failure;
};

PartFileWriter::PartFileWriter(
    const QString& path, QIODevice::OpenMode mode, QFileDevice::Permissions permissions)
    : m_queue(std::make_shared<Queue>(path, mode, permissions))
    , m_failed(m_queue->failure())
{
}

PartFileWriter::~PartFileWriter()
{
    if (!m_closed) {
        m_queue->post([](Queue& queue) { queue.close(); });
    }
}

QFuture<QString> PartFileWriter::create()
{
    return m_queue->ask([](Queue& queue) { return queue.create(); });
}

void PartFileWriter::write(QByteArray data)
{
    m_queue->post([data = std::move(data)](Queue& queue) { queue.write(data); });
}

QFuture<QString> PartFileWriter::close()
{
    m_closed = true;
    return m_queue->ask([](Queue& queue) { return queue.close(); });
}

} // namespace vt
