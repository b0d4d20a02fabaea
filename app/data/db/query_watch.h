#pragma once

#include "data/db/app_database.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include <functional>

namespace vt {

// A query that re-runs on the database worker after every committed write to its tables and
// publishes its result on the owner's thread. It emits when it starts listening, then once
// per committed batch; bursts of changes while a run is under way coalesce into one re-run.
class QueryWatch : public QObject {
    Q_OBJECT
public:
    // Starts listening: runs the query now and after each change of its tables.
    void start();
    [[nodiscard]] bool isStarted() const { return m_started; }
    [[nodiscard]] bool hasResult() const { return m_hasResult; }

Q_SIGNALS:
    void resultReady();
    void failed(const QString& error);

protected:
    QueryWatch(AppDatabase& db, TableMask tables, QObject* parent);
    virtual void launch() = 0;
    void finishRun(bool ok, const QString& error = {});
    QPointer<AppDatabase> m_db;

private:
    void onTablesChanged(TableMask tables);

    TableMask m_tables;
    bool m_started = false;
    bool m_running = false;
    bool m_dirty = false;
    bool m_hasResult = false;
};

template <typename T> class Watch final : public QueryWatch {
public:
    using Query = std::function<T(SqlConnection&)>;
    Watch(AppDatabase& db, TableMask tables, Query query, QObject* parent = nullptr)
        : QueryWatch(db, tables, parent)
        , m_query(std::move(query))
    {
    }

    // The latest result; empty until resultReady.
    [[nodiscard]] const T& result() const { return m_result; }

private:
    void launch() override
    {
        if (!m_db) {
            finishRun(false, QStringLiteral("database closed"));
            return;
        }
        using Out = AppDatabase::Outcome<T>;
        auto* watcher = new QFutureWatcher<Out>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
            Out out = watcher->result();
            watcher->deleteLater();
            if (out.error) {
                QString message;
                try {
                    std::rethrow_exception(out.error);
                } catch (const std::exception& e) {
                    message = QString::fromUtf8(e.what());
                } catch (...) {
                    message = QStringLiteral("unknown error");
                }
                finishRun(false, message);
                return;
            }
            m_result = std::move(*out.value);
            finishRun(true);
        });
        watcher->setFuture(m_db->submit(m_query));
    }

    Query m_query;
    T m_result {};
};

} // namespace vt
