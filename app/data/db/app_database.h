#pragma once

#include "data/db/sql_connection.h"

#include <QFuture>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTask>

#include <exception>
#include <optional>

namespace vt {

class ServiceContainer;

// The local message store: one SQLite file, one connection, one worker thread. Every
// statement runs on the worker; callers await the result and resume on their own thread, so
// the GUI thread never waits on SQL. After each committed unit of work the database
// announces, once, the tables it wrote (tablesChanged on the owner's thread).
class AppDatabase : public QObject {
    Q_OBJECT
public:
    static constexpr int schemaVersion = 3;
    static constexpr const char* fileName = "vantorell_im.sqlite";

    // The file lives in `folder`; empty means the user's documents folder. Nothing is opened
    // until the first statement.
    explicit AppDatabase(QString folder = {}, QObject* parent = nullptr);
    explicit AppDatabase(ServiceContainer& container);
    // Waits for the statement under way, then closes the file.
    ~AppDatabase() override;

    [[nodiscard]] QString filePath() const { return m_path; }

    template <typename R>
    struct Outcome {
        std::optional<R> value;
        std::exception_ptr error;
    };
    struct Unit {};
    template <typename F>
    using ResultOf = std::invoke_result_t<F&, SqlConnection&>;
    template <typename F>
    using Stored = std::conditional_t<std::is_void_v<ResultOf<F>>, Unit, ResultOf<F>>;

    // Queues fn(connection) on the worker. The future never carries an exception; a failure
    // travels in Outcome::error.
    template <typename F>
    QFuture<Outcome<Stored<F>>> submit(F fn)
    {
        return QtConcurrent::run(&m_pool, [this, fn = std::move(fn)]() {
            Outcome<Stored<F>> out;
            execute([&](SqlConnection& c) {
                if constexpr (std::is_void_v<ResultOf<F>>) {
                    fn(c);
                    out.value = Unit{};
                } else {
                    out.value = fn(c);
                }
            }, out.error);
            return out;
        });
    }

    // Runs fn(connection) on the worker and resumes the caller on its own thread with the
    // result, or rethrows the failure there.
    template <typename F>
    QCoro::Task<ResultOf<F>> run(F fn)
    {
        auto future = submit(std::move(fn));
        auto out = co_await future;
        if (out.error) {
            std::rethrow_exception(out.error);
        }
        if constexpr (!std::is_void_v<ResultOf<F>>) {
            co_return std::move(*out.value);
        }
    }

    // Marks every table as changed without writing, so every watch reads again.
    void notifyExternalChange();

Q_SIGNALS:
    void tablesChanged(vt::TableMask tables);

private:
    void execute(const std::function<void(SqlConnection&)>& fn, std::exception_ptr& error);
    void ensureOpen();
    void openAndMigrate();
    void migrate();
    void moveAside();
    void announce(TableMask tables);

    QString m_path;
    QThreadPool m_pool;
    // Touched only on the worker.
    SqlConnection m_conn;
};

} // namespace vt
