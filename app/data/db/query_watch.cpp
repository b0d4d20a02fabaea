/*
 * Runs a query on start and again after commits that touch its tables, with at most one run under
 * way: onTablesChanged() either launches or sets the dirty mark, and finishRun() turns that mark
 * into one more run.
 */
#include "data/db/query_watch.h"

#include "core/util/log.h"

namespace vt {

QueryWatch::QueryWatch(AppDatabase& db, TableMask tables, QObject* parent)
    : QObject(parent)
    , m_db(&db)
    , m_tables(tables)
{
    connect(&db, &AppDatabase::tablesChanged, this, &QueryWatch::onTablesChanged);
}

void QueryWatch::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    m_running = true;
    launch();
}

void QueryWatch::onTablesChanged(TableMask tables)
{
    if (!m_started || (tables & m_tables) == 0) {
        return;
    }
    if (m_running) {
        // The run under way may have read the tables before this commit, so its result cannot
        // stand as the last.
        m_dirty = true;
        return;
    }
    m_running = true;
    launch();
}

void QueryWatch::finishRun(bool ok, const QString& error)
{
    m_running = false;
    if (m_dirty) {
        // Changes arrived during the run: one more run covers them all.
        m_dirty = false;
        m_running = true;
        launch();
    }
    if (ok) {
        m_hasResult = true;
        Q_EMIT resultReady();
    } else {
        vt::log::warn(u"[数据库]", u"查询失败：", error);
        Q_EMIT failed(error);
    }
}

} // namespace vt
