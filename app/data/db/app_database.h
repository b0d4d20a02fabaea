#pragma once

#include "data/db/sql_connection.h"
#include "data/db/wal_checkpointer.h"

#include <QFuture>
#include <QFutureInterface>
#include <QObject>
#include <QPointer>

#include <QCoroFuture>
#include <QCoroTask>

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace vt {

// The local message store: one SQLite file, one connection, one worker thread. Every
// statement runs on the worker; callers await the result and resume on their own thread, so
// the GUI thread never waits on SQL. After each committed unit of work the database
// announces, once, the tables it wrote (tablesChanged on the owner's thread).
class AppDatabase : public QObject {
    Q_OBJECT
public:
    static constexpr int schemaVersion = 7;
    static constexpr const char* fileName = "vantorell_im.sqlite";

    // The file lives in `folder`; empty means the user's documents folder. Nothing is opened
    // until the first statement.
    explicit AppDatabase(QString folder = {}, QObject* parent = nullptr);
    // Waits for the statement under way, then closes the file.
    ~AppDatabase() override;

    [[nodiscard]] QString filePath() const { return m_path; }

    template <typename R> struct Outcome {
        std::optional<R> value;
        std::exception_ptr error;
    };
    struct Unit { };
    template <typename F> using ResultOf = std::invoke_result_t<F&, SqlConnection&>;
    template <typename F>
    using Stored = std::conditional_t<std::is_void_v<ResultOf<F>>, Unit, ResultOf<F>>;

    // Queues fn(connection) on the worker. The future never carries an exception; a failure
    // travels in Outcome::error.
    template <typename F> QFuture<Outcome<Stored<F>>> submit(F fn)
    {
        QFutureInterface<Outcome<Stored<F>>> promise;
        promise.reportStarted();
        QFuture<Outcome<Stored<F>>> future = promise.future();
        enqueue([this, fn = std::move(fn), promise]() mutable {
            Outcome<Stored<F>> out = perform(fn);
            promise.reportAndMoveResult(std::move(out));
            promise.reportFinished();
        });
        return future;
    }

    // Queues fn(connection) on the worker and hands its outcome to done there, right after it.
    // For a worker job whose answer another thread waits for: Qt 6.4's QFuture::then, attached
    // while the worker finishes the future, can run its continuation on a torn-down promise.
    template <typename F, typename D> void submit(F fn, D done)
    {
        enqueue(
            [this, fn = std::move(fn), done = std::move(done)]() mutable { done(perform(fn)); });
    }

    // Runs fn(connection) on the worker and resumes the caller on its own thread with the
    // result, or rethrows the failure there.
    template <typename F> QCoro::Task<ResultOf<F>> run(F fn)
    {
        auto out = co_await Hop<F>(*this, std::move(fn));
        if (out.error) {
            std::rethrow_exception(out.error);
        }
        if constexpr (!std::is_void_v<ResultOf<F>>) {
            co_return std::move(*out.value);
        }
    }

    // A small indexed read. On this object's thread, while the worker has nothing queued or
    // under way (so every write asked for earlier has committed), it runs right here on a
    // read-only connection of this thread: no thread crossing, and the rows are built and
    // freed on one thread. Otherwise, or when that connection fails, it runs like run().
    template <typename F> QCoro::Task<ResultOf<F>> read(F fn)
    {
        static_assert(!std::is_void_v<ResultOf<F>>, "a read returns its rows");
        if (readerReady()) {
            std::optional<ResultOf<F>> here;
            try {
                here = fn(m_reader);
            } catch (...) {
                m_reader.close(); // the worker reads it again and reports what is wrong
            }
            if (here) {
                co_return std::move(*here);
            }
        }
        co_return co_await run(std::move(fn));
    }

    // True while there is no file and nothing queued for the worker: nothing was ever stored
    // here, so there is nothing to delete either.
    [[nodiscard]] bool neverWritten() const;

    // Marks every table as changed without writing, so every watch reads again.
    void notifyExternalChange();

    // How often the signed-in account's tables were emptied (another account signs in, a
    // sign-out, a cancellation). A server reply asked for before that belongs to the account
    // that left: its writer compares the count it saw when asking and stores nothing once it
    // moved. Bumped before the emptying is queued, so a write queued after the check that
    // passed still runs before it.
    [[nodiscard]] quint64 wipes() const { return m_wipes.load(); }
    void noteWipe() { m_wipes.fetch_add(1); }

Q_SIGNALS:
    void tablesChanged(vt::TableMask tables);
    // A file found damaged after it was opened was moved aside and a fresh one started: what
    // it cached is gone and has to come from the server again. On the owner's thread.
    void recovered();

private:
    // One unit of work for the worker; move-only so results and promises travel without copies.
    struct Job {
        virtual ~Job() = default;
        virtual void run() = 0;
    };
    template <typename G> struct JobOf final : Job {
        explicit JobOf(G g)
            : fn(std::move(g))
        {
        }
        void run() override { fn(); }
        G fn;
    };

    // Awaits one unit of work: queued on the worker, then the awaiting coroutine is resumed by
    // the event loop of the thread that awaited (a posted call, like a queued signal).
    template <typename F> class Hop {
    public:
        Hop(AppDatabase& db, F fn)
            : m_db(db)
            , m_fn(std::move(fn))
        {
        }
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> awaiting)
        {
            QPointer<QObject> home = homeOfCurrentThread();
            m_db.enqueue([this, awaiting, home = std::move(home)] {
                m_out = m_db.perform(m_fn);
                resumeOn(home, awaiting);
            });
        }
        Outcome<Stored<F>> await_resume() { return std::move(m_out); }

    private:
        AppDatabase& m_db;
        F m_fn;
        Outcome<Stored<F>> m_out;
    };

    // Runs fn on the worker's connection and captures its value or failure.
    template <typename F> Outcome<Stored<F>> perform(F& fn)
    {
        Outcome<Stored<F>> out;
        execute(
            [&](SqlConnection& c) {
                if constexpr (std::is_void_v<ResultOf<F>>) {
                    fn(c);
                    out.value = Unit {};
                } else {
                    out.value = fn(c);
                }
            },
            out.error);
        return out;
    }

    template <typename G> void enqueue(G g)
    {
        enqueueJob(std::make_unique<JobOf<G>>(std::move(g)));
    }
    void enqueueJob(std::unique_ptr<Job> job);
    void workerLoop();
    // The object whose thread resumes an awaiting coroutine: the current thread's event
    // dispatcher (or the application when the thread has none yet).
    static QPointer<QObject> homeOfCurrentThread();
    static void resumeOn(const QPointer<QObject>& home, std::coroutine_handle<> awaiting);

    void execute(const std::function<void(SqlConnection&)>& fn, std::exception_ptr& error);
    void ensureOpen();
    void openAndMigrate();
    void migrate();
    // Before the worker's connection closes or its file moves.
    void suspendCheckpoints();
    void moveAside();
    // A file found damaged while running: moved aside and started afresh at once, with the
    // rows of the outgoing queue that could still be read carried over.
    void recoverWhileRunning(const QString& why);
    // What the files on disk look like now, against what the open connection expects: an
    // empty text when they are as it left them, else what changed under it.
    QString filesChangedUnderUs();
    void noteFiles();
    void announce(TableMask tables);
    bool readerReady();

    QString m_path;
    // The worker: one thread that owns the connection and runs jobs in the order queued.
    std::mutex m_queueMutex;
    std::condition_variable m_queueReady;
    std::deque<std::unique_ptr<Job>> m_queue;
    bool m_stopping = false;
    std::unique_ptr<QThread> m_worker;
    // Jobs queued or running; the owner's thread reads here only when there are none.
    std::atomic<int> m_pending { 0 };
    // Which opening of the file the worker holds; 0 while it holds none.
    std::atomic<quint64> m_openGeneration { 0 };
    std::atomic<quint64> m_wipes { 0 };
    // Touched only on the worker.
    SqlConnection m_conn;
    quint64 m_openings = 0;
    // The database file and its log as the worker last saw them (identity and size).
    struct FileMark {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
    };
    FileMark m_fileMark;
    FileMark m_logMark;
    // Copies the log back into the file off the worker; absent without a file path.
    std::unique_ptr<WalCheckpointer> m_checkpointer;
    // Touched only on the owner's thread.
    SqlConnection m_reader;
    quint64 m_readerGeneration = 0;
};

} // namespace vt
