#include "data/db/app_database.h"

#include "core/util/log.h"
#include "core/util/private_files.h"
#include "data/db/db_tables.h"
#include "data/db/message_dao.h"
#include "data/model/message.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace vt {

namespace {

constexpr QStringView kAppDatabaseTag = u"[数据库]";

// The tables of the current schema, in creation order.
constexpr const char* kCreateConversations = R"(
CREATE TABLE db_conversations (
    id TEXT NOT NULL,
    display_name TEXT NOT NULL DEFAULT '',
    avatar TEXT NOT NULL DEFAULT '',
    last_content TEXT NOT NULL DEFAULT '',
    last_send_time INTEGER NOT NULL DEFAULT 0,
    last_type TEXT NOT NULL DEFAULT 'text',
    is_group INTEGER NOT NULL DEFAULT 0,
    unread INTEGER NOT NULL DEFAULT 0,
    is_at INTEGER NOT NULL DEFAULT 0,
    is_top INTEGER NOT NULL DEFAULT 0,
    is_notice INTEGER NOT NULL DEFAULT 1,
    role INTEGER NOT NULL DEFAULT 0,
    dep_id INTEGER NOT NULL DEFAULT 0,
    is_online INTEGER NOT NULL DEFAULT 0,
    draft TEXT NOT NULL DEFAULT '',
    extra TEXT NOT NULL DEFAULT '',
    updated_at INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (id)
);)";

constexpr const char* kCreateMessages = R"(
CREATE TABLE db_messages (
    local_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    server_id INTEGER NULL,
    msg_id TEXT NULL,
    client_id TEXT NULL,
    status TEXT NOT NULL DEFAULT 'sent',
    conversation_id TEXT NOT NULL,
    from_user_id TEXT NOT NULL DEFAULT '',
    from_user_name TEXT NOT NULL DEFAULT '',
    from_user_avatar TEXT NOT NULL DEFAULT '',
    to_contact_id TEXT NOT NULL DEFAULT '',
    to_user TEXT NOT NULL DEFAULT '',
    type TEXT NOT NULL DEFAULT 'text',
    content TEXT NOT NULL DEFAULT '',
    send_time INTEGER NOT NULL DEFAULT 0,
    at_users TEXT NOT NULL DEFAULT '[]',
    ext TEXT NOT NULL DEFAULT '{}',
    is_group INTEGER NOT NULL DEFAULT 0,
    is_read INTEGER NOT NULL DEFAULT 0,
    is_undo INTEGER NOT NULL DEFAULT 0,
    is_mobile INTEGER NOT NULL DEFAULT 0,
    extra TEXT NOT NULL DEFAULT ''
);)";

constexpr const char* kCreateContacts = R"(
CREATE TABLE db_contacts (
    id TEXT NOT NULL,
    display_name TEXT NOT NULL DEFAULT '',
    real_name TEXT NOT NULL DEFAULT '',
    avatar TEXT NOT NULL DEFAULT '',
    is_group INTEGER NOT NULL DEFAULT 0,
    index_letter TEXT NOT NULL DEFAULT '',
    name_py TEXT NOT NULL DEFAULT '',
    account TEXT NOT NULL DEFAULT '',
    is_online INTEGER NOT NULL DEFAULT 0,
    role INTEGER NOT NULL DEFAULT 0,
    owner_id TEXT NOT NULL DEFAULT '',
    extra TEXT NOT NULL DEFAULT '',
    updated_at INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (id)
);)";

// Stretches of history the server holds and this file does not, each just below a stored
// message (see HistoryGapDao).
constexpr const char* kCreateHistoryGaps = R"(
CREATE TABLE db_history_gaps (
    conversation_id TEXT NOT NULL,
    before_msg_id TEXT NOT NULL,
    before_send_time INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (conversation_id, before_msg_id)
);)";

constexpr const char* kMarkStoredHistoryUnsure
    = "INSERT OR IGNORE INTO db_history_gaps (conversation_id, before_msg_id, before_send_time) "
      "SELECT conversation_id, msg_id, send_time FROM db_messages "
      "WHERE msg_id IS NOT NULL AND msg_id <> ''";

// Paging finds the gap a window has reached by its time.
constexpr const char* kCreateGapTimeIndex
    = "CREATE INDEX IF NOT EXISTS idx_history_gaps_time "
      "ON db_history_gaps (conversation_id, before_send_time)";

constexpr const char* kCreateConversationIndex
    = "CREATE INDEX idx_messages_conversation ON db_messages (conversation_id, send_time)";
constexpr const char* kCreateMsgIdIndex
    = "CREATE UNIQUE INDEX idx_messages_msg_id ON db_messages (msg_id)";
// Only unsettled sends are in it: the start-up sweep of rows an earlier run left "going"
// reads these few instead of every message.
constexpr const char* kCreateGoingIndex
    = "CREATE INDEX idx_messages_going ON db_messages (status) WHERE status = 'going'";

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

AppDatabase::AppDatabase(QString folder, QObject* parent)
    : QObject(parent)
{
    if (folder.isEmpty()) {
        folder = documentsFolder();
    }
    if (!folder.isEmpty()) {
        m_path = QDir(folder).filePath(QString::fromLatin1(fileName));
        m_checkpointer = std::make_unique<WalCheckpointer>(m_path);
    }
    qRegisterMetaType<vt::TableMask>("vt::TableMask");
    // One thread for the life of the object: the connection stays with it.
    m_worker.reset(QThread::create([this] { workerLoop(); }));
    m_worker->setObjectName(QStringLiteral("vt-database"));
    m_worker->start();
}

AppDatabase::~AppDatabase()
{
    // Every queued job still runs, then the worker ends.
    {
        const std::lock_guard lock(m_queueMutex);
        m_stopping = true;
    }
    m_queueReady.notify_one();
    m_worker->wait();
    suspendCheckpoints();
    m_conn.close();
    m_reader.close();
}

void AppDatabase::enqueueJob(std::unique_ptr<Job> job)
{
    m_pending.fetch_add(1, std::memory_order_acq_rel);
    {
        const std::lock_guard lock(m_queueMutex);
        m_queue.push_back(std::move(job));
    }
    m_queueReady.notify_one();
}

void AppDatabase::workerLoop()
{
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(m_queueMutex);
            m_queueReady.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty()) {
                return; // stopping, nothing left
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        job->run();
        job.reset();
        m_pending.fetch_sub(1, std::memory_order_acq_rel);
    }
}

bool AppDatabase::readerReady()
{
    if (m_pending.load(std::memory_order_acquire) != 0 || QThread::currentThread() != thread()) {
        return false;
    }
    const quint64 generation = m_openGeneration.load(std::memory_order_acquire);
    if (generation == 0) {
        return false; // not opened (or migrated) yet, or being replaced: the worker does it
    }
    if (m_reader.isOpen() && m_readerGeneration == generation) {
        return true;
    }
    try {
        m_reader.open(m_path, true);
        m_readerGeneration = generation;
        return true;
    } catch (const DbException&) {
        m_reader.close();
        return false;
    }
}

QPointer<QObject> AppDatabase::homeOfCurrentThread()
{
    if (QObject* dispatcher = QAbstractEventDispatcher::instance()) {
        return dispatcher;
    }
    return QCoreApplication::instance();
}

void AppDatabase::resumeOn(const QPointer<QObject>& home, std::coroutine_handle<> awaiting)
{
    if (QObject* target = home.data()) {
        QMetaObject::invokeMethod(
            target, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
    }
}

bool AppDatabase::neverWritten() const
{
    return m_pending.load(std::memory_order_acquire) == 0
        && m_openGeneration.load(std::memory_order_acquire) == 0
        && (m_path.isEmpty() || !QFile::exists(m_path));
}

void AppDatabase::notifyExternalChange()
{
    Q_EMIT tablesChanged(kAllTables);
}

void AppDatabase::execute(const std::function<void(SqlConnection&)>& fn, std::exception_ptr& error)
{
    try {
        ensureOpen();
        fn(m_conn);
        // A file deleted, replaced or cut short under the open connection reports nothing by
        // itself: what was just written would be gone at the next start.
        if (const QString changed = filesChangedUnderUs(); !changed.isEmpty()) {
            recoverWhileRunning(changed);
        }
    } catch (const DbException& e) {
        error = std::current_exception();
        if (e.needsRecovery() && m_conn.isOpen()) {
            recoverWhileRunning(e.message());
        }
    } catch (...) {
        error = std::current_exception();
    }
    announce(m_conn.takeChanged());
}

void AppDatabase::recoverWhileRunning(const QString& why)
{
    vt::log::warn(kAppDatabaseTag, u"数据库文件损坏：", why);
    // The outgoing queue is the user's own and no server has it: whatever of it can still be
    // read goes into the fresh file.
    QList<DbMessage> outgoing;
    try {
        auto st = m_conn.prepare("SELECT " + tables::kMessageColumns
            + " FROM db_messages WHERE status IN ('going', 'failed')");
        while (st.next()) {
            outgoing << tables::readMessage(st);
        }
    } catch (const DbException& e) {
        vt::log::warn(kAppDatabaseTag, u"待发消息读不出来：", e.message());
    }
    m_openGeneration.store(0, std::memory_order_release);
    suspendCheckpoints();
    m_conn.close();
    try {
        moveAside();
        ensureOpen();
        if (!outgoing.isEmpty()) {
            m_conn.transaction([&] {
                for (DbMessage& row : outgoing) {
                    MessageDao::insertOn(m_conn, Message::fromRow(std::move(row)));
                }
            });
            vt::log::info(
                kAppDatabaseTag, u"待发消息已带到新文件", QString::number(outgoing.size()));
        }
    } catch (const DbException& e) {
        // The next statement tries again.
        vt::log::warn(kAppDatabaseTag, u"重建数据库失败：", e.message());
        m_openGeneration.store(0, std::memory_order_release);
        suspendCheckpoints();
        m_conn.close();
    }
    // The next statement starts on a fresh file; watches read it again.
    m_conn.markChanged(kAllTables);
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT recovered(); }, Qt::QueuedConnection);
}

namespace {

#ifdef Q_OS_UNIX
template <typename Mark> Mark markOf(const QString& path)
{
    Mark mark;
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        mark.exists = true;
        mark.device = quint64(info.st_dev);
        mark.inode = quint64(info.st_ino);
        mark.size = qint64(info.st_size);
    }
    return mark;
}
#else
template <typename Mark> Mark markOf(const QString& path)
{
    Mark mark;
    const QFileInfo info(path);
    mark.exists = info.exists();
    mark.size = info.size();
    return mark;
}
#endif

} // namespace

void AppDatabase::noteFiles()
{
    m_fileMark = markOf<FileMark>(m_path);
    m_logMark = markOf<FileMark>(m_path + QStringLiteral("-wal"));
}

QString AppDatabase::filesChangedUnderUs()
{
    if (!m_conn.isOpen() || m_path.isEmpty()) {
        return {};
    }
    const FileMark file = markOf<FileMark>(m_path);
    const FileMark log = markOf<FileMark>(m_path + QStringLiteral("-wal"));
    const auto sameFile = [](const FileMark& a, const FileMark& b) {
        return a.device == b.device && a.inode == b.inode;
    };
    QString changed;
    if (!file.exists || (m_fileMark.exists && !sameFile(file, m_fileMark))) {
        changed = QStringLiteral("数据库文件被删除或替换");
    } else if (m_fileMark.exists && file.size < m_fileMark.size) {
        // SQLite never makes the file shorter here (no vacuum): someone cut it.
        changed = QStringLiteral("数据库文件被截短");
    } else if (m_logMark.exists && (!log.exists || !sameFile(log, m_logMark))) {
        changed = QStringLiteral("日志文件被删除或替换");
    }
    m_fileMark = file;
    if (log.exists || !m_logMark.exists) {
        m_logMark = log;
    }
    return changed;
}

void AppDatabase::announce(TableMask tables)
{
    if (tables == 0) {
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, tables] { Q_EMIT tablesChanged(tables); }, Qt::QueuedConnection);
}

void AppDatabase::ensureOpen()
{
    if (m_conn.isOpen()) {
        return;
    }
    if (m_path.isEmpty()) {
        throw DbException(SQLITE_CANTOPEN, QStringLiteral("no documents folder"));
    }
    (void)files::makeFolders(QFileInfo(m_path).absolutePath());
    try {
        openAndMigrate();
    } catch (const DbException& e) {
        suspendCheckpoints();
        m_conn.close();
        if (!e.isCorruption()) {
            vt::log::warn(kAppDatabaseTag, u"打开数据库失败：", e.message());
            throw;
        }
        vt::log::warn(kAppDatabaseTag, u"数据库文件损坏：", e.message());
        moveAside();
        openAndMigrate();
    }
    noteFiles();
    m_openGeneration.store(++m_openings, std::memory_order_release);
}

void AppDatabase::openAndMigrate()
{
    m_conn.open(m_path);
    m_conn.execScript("PRAGMA journal_mode = WAL");
    m_conn.execScript("PRAGMA synchronous = NORMAL");
    // A child window's engine opens the same file: a write that meets the other's waits for it
    // (on this worker) rather than failing at once.
    m_conn.execScript("PRAGMA busy_timeout = 5000");
    // Every checkpoint syncs the file twice. Many small commits (live pushes over many
    // conversations rewrite the same index pages) checkpoint every 4000 log pages, on a thread
    // of their own so no commit waits for those syncs, and the log file is cut back to the
    // same size after each one.
    if (m_checkpointer) {
        m_checkpointer->attach(m_conn.handle());
    } else {
        m_conn.execScript("PRAGMA wal_autocheckpoint = 4000");
    }
    m_conn.execScript("PRAGMA journal_size_limit = 16777216");
    migrate();
    // Opening announces nothing.
    (void)m_conn.takeChanged();
}

void AppDatabase::suspendCheckpoints()
{
    if (m_checkpointer) {
        m_checkpointer->suspend();
    }
}

void AppDatabase::migrate()
{
    const int from = m_conn.userVersion();
    switch (from) {
    case 0:
        m_conn.transaction([this] {
            m_conn.execScript(kCreateConversations);
            m_conn.execScript(kCreateMessages);
            m_conn.execScript(kCreateContacts);
            m_conn.execScript(kCreateHistoryGaps);
            m_conn.execScript(kCreateGapTimeIndex);
            m_conn.execScript(kCreateConversationIndex);
            m_conn.execScript(kCreateMsgIdIndex);
            m_conn.execScript(kCreateGoingIndex);
            m_conn.setUserVersion(schemaVersion);
        });
        break;
    case 1:
        m_conn.transaction([this] {
            m_conn.execScript("ALTER TABLE db_messages ADD COLUMN client_id TEXT NULL");
            m_conn.execScript(
                "ALTER TABLE db_messages ADD COLUMN status TEXT NOT NULL DEFAULT 'sent'");
            m_conn.setUserVersion(2);
        });
        [[fallthrough]];
    case 2:
        m_conn.transaction([this] {
            m_conn.execScript(kCreateContacts);
            m_conn.setUserVersion(3);
        });
        [[fallthrough]];
    case 3:
        m_conn.transaction([this] {
            m_conn.execScript(kCreateHistoryGaps);
            m_conn.setUserVersion(4);
        });
        [[fallthrough]];
    case 4:
        m_conn.transaction([this] {
            m_conn.execScript(kCreateGoingIndex);
            m_conn.setUserVersion(5);
        });
        [[fallthrough]];
    case 5:
        // Files from before gaps were recorded wherever they open may hold holes nobody
        // noted: nothing in them is known complete, so each stored message carries a gap
        // below it, and paging asks the server once for each stretch as it is scrolled to.
        m_conn.transaction([this] {
            m_conn.execScript(kMarkStoredHistoryUnsure);
            m_conn.setUserVersion(6);
        });
        [[fallthrough]];
    case 6:
        m_conn.transaction([this] {
            m_conn.execScript(kCreateGapTimeIndex);
            m_conn.setUserVersion(7);
        });
        [[fallthrough]];
    case schemaVersion:
        break;
    default:
        // Written by a newer build: no step applies; use it as it is.
        vt::log::warn(kAppDatabaseTag, u"数据库版本高于当前版本：", QString::number(from));
        break;
    }
}

void AppDatabase::moveAside()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = m_path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 1; QFile::exists(target); ++n) {
        target = m_path + QStringLiteral(".corrupt-") + stamp + u'-' + QString::number(n);
    }
    if (!QFile::rename(m_path, target)) {
        // Never delete it: the next open reports the damage again.
        vt::log::warn(kAppDatabaseTag, u"无法移走损坏的数据库：", m_path);
        throw DbException(SQLITE_CANTOPEN, QStringLiteral("cannot move the damaged database"));
    }
    vt::log::warn(kAppDatabaseTag, u"损坏的数据库已移到：", target);
    // The journal files belong to the damaged file; keep the log, drop the index.
    QFile::rename(m_path + QStringLiteral("-wal"), target + QStringLiteral("-wal"));
    QFile::remove(m_path + QStringLiteral("-shm"));
}

} // namespace vt
