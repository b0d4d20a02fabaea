/*
 * Wraps one SQLite connection and its prepared statements, turns error codes into exceptions and
 * records which tables and rows were written. SqlConnection hands out a SqlStatement over a cached
 * handle; the caller binds, steps with next() and reads columns, and destruction resets the handle
 * for the next user. Writes come back through the update hook, which fills the changed mask, the
 * write counts by table and a short row log; takeChanged() drains the mask and a rollback restores
 * it. Statements from prepare() must be gone before close(), which finalizes their handles.
 */
#include "data/db/sql_connection.h"

#include "core/util/private_files.h"
#include "core/util/utf8.h"
#include "data/db/wal_write_batcher.h"

#include <sqlite3.h>

#include <cstring>

namespace vt {

namespace {

// The store holds the user's messages: the file is made owner-only before SQLite opens it, and
// SQLite gives its -wal, -shm and -journal files the database file's mode. Files an earlier
// build left readable by others are tightened.
void makeDatabaseFilesPrivate(const QString& path)
{
    if (path.isEmpty() || path == u":memory:" || path.startsWith(u"file:")) {
        return;
    }
    if (!files::makePrivateFile(path)) {
        return; // SQLite says why it cannot open it
    }
    for (const char* suffix : { "-wal", "-shm", "-journal" }) {
        files::tightenFile(path + QLatin1String(suffix));
    }
}

} // namespace

DbException::DbException(int code, const QString& message)
    : std::runtime_error(message.toStdString())
    , m_code(code)
{
}

bool DbException::isCorruption() const
{
    const int primary = m_code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool DbException::needsRecovery() const
{
    return isCorruption() || (m_code & 0xff) == SQLITE_IOERR;
}

bool DbException::isUniqueViolation() const
{
    // Compared in full: a UNIQUE clash is 2067 and a primary-key clash 1555, and both reduce to
    // 19, SQLITE_CONSTRAINT, in the low byte.
    return m_code == SQLITE_CONSTRAINT_UNIQUE;
}

namespace {

// UTF-8 of `text` at `out`, as QString::toUtf8() writes it (a lone half of a pair becomes '?');
// returns the end. At most three bytes per UTF-16 unit.
char* writeUtf8(char* out, QStringView text)
{
    const char16_t* src = text.utf16();
    const char16_t* const end = src + text.size();
    while (src != end) {
        const char16_t u = *src++;
        if (u < 0x80) {
            *out++ = char(u);
        } else if (!utf8::putNonAscii(out, u, src, end)) {
            *out++ = '?';
        }
    }
    return out;
}

[[noreturn]] void throwFor(sqlite3* db, int rc)
{
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw DbException(code, QString::fromUtf8(msg));
}

} // namespace

// An owned handle is finalized here; a cached one stays with the connection and is only reset,
// which ends its read. A moved-from statement holds null and does neither.
SqlStatement::~SqlStatement()
{
    if (m_stmt && m_owned) {
        sqlite3_finalize(m_stmt);
    } else if (m_stmt) {
        sqlite3_reset(m_stmt);
        if (!m_texts.isEmpty() || !m_shared.isEmpty()) {
            sqlite3_clear_bindings(m_stmt); // the texts go with this object
        }
    }
}

void SqlStatement::fail(int rc) const
{
    throwFor(m_db, rc);
}

SqlStatement& SqlStatement::bind(int index, const SqlValue& value)
{
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::nullptr_t>) {
                bindNull(index);
            } else {
                bind(index, v);
            }
        },
        value);
    return *this;
}

SqlStatement& SqlStatement::bind(int index, qint64 value)
{
    if (const int rc = sqlite3_bind_int64(m_stmt, index, value); rc != SQLITE_OK) {
        fail(rc);
    }
    return *this;
}

SqlStatement& SqlStatement::bind(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // `utf8` dies with this call, hence SQLITE_TRANSIENT: SQLite takes its own copy.
    if (const int rc
        = sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        rc != SQLITE_OK) {
        fail(rc);
    }
    return *this;
}

SqlStatement& SqlStatement::reserveText(qsizetype units)
{
    // Reserves only while the buffer is empty: growing one in use could move texts that SQLite
    // already points at.
    if (m_shared.isEmpty()) {
        m_shared.reserve(units * 3); // a UTF-16 unit is at most three bytes of UTF-8
    }
    return *this;
}

SqlStatement& SqlStatement::bindText(int index, const QString& value)
{
    const char* utf8 = ""; // empty text, not NULL
    qsizetype size = 0;
    const qsizetype at = m_shared.size();
    // Room is judged by the worst case. After reserveText(10) there are at least 30 bytes; a
    // 4-unit ASCII text asks for 12, then shrinks to the 4 it used, which leaves 26 for the next.
    if (!value.isEmpty() && m_shared.capacity() - at >= value.size() * 3) {
        // Within the room made: the buffer never moves, so earlier texts stay where SQLite
        // points.
        m_shared.resize(at + value.size() * 3);
        char* const start = m_shared.data() + at;
        char* const end = writeUtf8(start, value);
        m_shared.resize(end - m_shared.constData());
        utf8 = start;
        size = end - start;
    } else if (!value.isEmpty()) {
        // Without enough reserved room the text gets a QByteArray of its own. Should the list
        // itself grow, the heap bytes of the arrays stay put, so earlier pointers hold.
        m_texts.append(value.toUtf8());
        utf8 = m_texts.last().constData();
        size = m_texts.last().size();
    }
    if (const int rc = sqlite3_bind_text(m_stmt, index, utf8, int(size), SQLITE_STATIC);
        rc != SQLITE_OK) {
        fail(rc);
    }
    return *this;
}

SqlStatement& SqlStatement::bindUtf8(int index, QByteArray utf8)
{
    m_texts.append(std::move(utf8));
    const QByteArray& kept = m_texts.last();
    if (const int rc
        = sqlite3_bind_text(m_stmt, index, kept.constData(), int(kept.size()), SQLITE_STATIC);
        rc != SQLITE_OK) {
        fail(rc);
    }
    return *this;
}

SqlStatement& SqlStatement::bindNull(int index)
{
    if (const int rc = sqlite3_bind_null(m_stmt, index); rc != SQLITE_OK) {
        fail(rc);
    }
    return *this;
}

bool SqlStatement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // Reset first, so a failed statement does not stay active while the exception travels; the
    // connection still reports the failure afterwards.
    sqlite3_reset(m_stmt);
    fail(rc);
}

void SqlStatement::exec()
{
    while (next()) { }
}

qint64 SqlStatement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

std::optional<qint64> SqlStatement::optInteger(int column) const
{
    if (isNull(column)) {
        return std::nullopt;
    }
    return integer(column);
}

QString SqlStatement::text(int column) const
{
    // sqlite3_column_text comes before sqlite3_column_bytes: it converts the value to UTF-8, and
    // the byte count is then that of the converted text.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!data) {
        return {};
    }
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

QUtf8StringView SqlStatement::utf8(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!data) {
        return {};
    }
    return QUtf8StringView(data, sqlite3_column_bytes(m_stmt, column));
}

std::optional<QString> SqlStatement::optText(int column) const
{
    // Tells NULL from empty text, which text() gives back as an empty string in both cases. The
    // type is asked before text(), since SQLite leaves it undefined after a conversion.
    if (isNull(column)) {
        return std::nullopt;
    }
    return text(column);
}

bool SqlStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

void SqlStatement::reset()
{
    sqlite3_reset(m_stmt);
    // Bindings go before the buffers, or SQLite would be left pointing into freed text.
    sqlite3_clear_bindings(m_stmt);
    m_texts.clear();
    m_shared.clear();
}

SqlConnection::~SqlConnection()
{
    close();
}

void SqlConnection::open(const QString& path, bool readOnly)
{
    close();
    if (!readOnly) {
        makeDatabaseFilesPrivate(path);
    }
    sqlite3* db = nullptr;
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
        | SQLITE_OPEN_NOMUTEX;
    const int rc
        = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, WalWriteBatcher::vfsName());
    if (rc != SQLITE_OK) {
        // SQLite usually gives a handle even when opening fails: message and code are read from it
        // before it is closed, and m_db stays null.
        const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close(db);
        throw DbException(code, msg);
    }
    m_db = db;
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_update_hook(m_db, &SqlConnection::onUpdate, this);
}

void SqlConnection::close()
{
    if (!m_db) {
        return;
    }
    for (sqlite3_stmt* stmt : std::as_const(m_cache)) {
        sqlite3_finalize(stmt);
    }
    m_cache.clear();
    m_attached.clear();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_changed = 0;
}

SqlStatement SqlConnection::prepare(const QByteArray& sql)
{
    if (!m_db) {
        throw DbException(SQLITE_MISUSE, QStringLiteral("database is not open"));
    }
    // One handle per SQL text: preparing the same text while an earlier SqlStatement for it is
    // still stepping resets that one and drops its bindings, so the two must not overlap.
    sqlite3_stmt* stmt = m_cache.value(sql);
    if (!stmt) {
        const int rc = sqlite3_prepare_v3(
            m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            throwFor(m_db, rc);
        }
        m_cache.insert(sql, stmt);
    } else {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    return SqlStatement(m_db, stmt);
}

SqlStatement SqlConnection::prepareOnce(const QByteArray& sql)
{
    if (!m_db) {
        throw DbException(SQLITE_MISUSE, QStringLiteral("database is not open"));
    }
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        throwFor(m_db, rc);
    }
    SqlStatement st(m_db, stmt);
    st.m_owned = true;
    return st;
}

void SqlConnection::execScript(const char* sql)
{
    if (!m_db) {
        throw DbException(SQLITE_MISUSE, QStringLiteral("database is not open"));
    }
    char* err = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        sqlite3_free(err);
        throwFor(m_db, rc);
    }
}

qint64 SqlConnection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqlConnection::changes() const
{
    return sqlite3_changes(m_db);
}

int SqlConnection::userVersion()
{
    auto st = prepare("PRAGMA user_version");
    return st.next() ? int(st.integer(0)) : 0;
}

void SqlConnection::setUserVersion(int version)
{
    // PRAGMA takes no bound parameters; the value is our own integer.
    const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(version);
    execScript(sql.constData());
}

bool SqlConnection::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

namespace {

int slotOf(Table table)
{
    switch (table) {
    case Table::Conversations:
        return 0;
    case Table::Messages:
        return 1;
    case Table::Contacts:
        return 2;
    }
    return 0;
}

} // namespace

void SqlConnection::markChanged(TableMask tables)
{
    m_changed |= tables;
    for (const Table t : { Table::Conversations, Table::Messages, Table::Contacts }) {
        if (tables & maskOf(t)) {
            // Raises the count without a log entry, which is how rowsWrittenSince() finds out that
            // some rows are unknown.
            ++m_writes[size_t(slotOf(t))];
        }
    }
}

quint64 SqlConnection::writeCount(Table table) const
{
    return m_writes[size_t(slotOf(table))];
}

qint64 SqlConnection::dataVersion()
{
    auto st = prepare("PRAGMA data_version");
    return st.next() ? st.integer(0) : -1;
}

TableMask SqlConnection::takeChanged()
{
    return std::exchange(m_changed, TableMask(0));
}

void SqlConnection::begin()
{
    // Kept so that rollback() drops the marks of this transaction but not those of earlier writes
    // still waiting for takeChanged().
    m_changedBeforeTxn = m_changed;
    // IMMEDIATE asks for the write lock now, so a lock held by another connection shows up here,
    // before any work is done, not at the first write.
    execScript("BEGIN IMMEDIATE");
}

void SqlConnection::commit()
{
    execScript("COMMIT");
}

void SqlConnection::rollback()
{
    // SQLite may already have rolled back by itself after some errors, a full disk for one, and a
    // ROLLBACK would then fail. The write counts and the row log are not wound back, so rows of
    // the undone work stay listed.
    if (inTransaction()) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // Nothing of the rolled-back work is announced.
    m_changed = m_changedBeforeTxn;
}

// SQLite calls this from within the step that writes the row, so it must not use the connection's
// handle. Inserts, updates and deletes are logged alike.
void SqlConnection::onUpdate(void* self, int, const char*, const char* table, long long row)
{
    auto* conn = static_cast<SqlConnection*>(self);
    std::optional<Table> written;
    if (std::strcmp(table, "db_messages") == 0) {
        written = Table::Messages;
    } else if (std::strcmp(table, "db_conversations") == 0) {
        written = Table::Conversations;
    } else if (std::strcmp(table, "db_contacts") == 0) {
        written = Table::Contacts;
    }
    if (!written) {
        return;
    }
    const auto slot = size_t(slotOf(*written));
    conn->m_changed |= maskOf(*written);
    auto& log = conn->m_rowLog[slot];
    log.emplace_back(++conn->m_writes[slot], row);
    if (log.size() > kKeptRows) {
        log.pop_front();
    }
}

std::optional<QList<qint64>> SqlConnection::rowsWrittenSince(Table table, quint64 since) const
{
    const auto slot = size_t(slotOf(table));
    const quint64 now = m_writes[slot];
    QList<qint64> rows;
    // Walks the log expecting consecutive counts. With `since` 5 and a current count of 8, entries
    // 6, 7 and 8 give three rows; if 7 came from markChanged(), entry 8 meets an expected 7 and
    // the answer is none.
    quint64 next = since + 1;
    for (const auto& [count, row] : m_rowLog[slot]) {
        if (count < next) {
            continue;
        }
        if (count != next) {
            return std::nullopt; // a write the hook did not see
        }
        rows.append(row);
        ++next;
    }
    // Catches a gap at the end: with `since` 5 and a count of 6 made by markChanged(), `next`
    // stays 6 instead of 7. When `since` equals the current count the list is empty, not none.
    if (next != now + 1) {
        return std::nullopt;
    }
    return rows;
}

} // namespace vt
