#pragma once

#include "data/db/db_rows.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUtf8StringView>
#include <QVarLengthArray>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace vt {

// A failure reported by SQLite (or refused before reaching it). `code` is SQLite's extended
// result code; 0 for data refused by us.
class DbException : public std::runtime_error {
public:
    DbException(int code, const QString& message);
    [[nodiscard]] int code() const { return m_code; }
    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
    // The file is damaged or not a database at all.
    [[nodiscard]] bool isCorruption() const;
    // Damage, or an I/O error reading or writing the file (cut short, log gone): a running
    // store starts afresh.
    [[nodiscard]] bool needsRecovery() const;
    // A UNIQUE index refused the row (not a primary-key clash).
    [[nodiscard]] bool isUniqueViolation() const;

private:
    int m_code;
};

// Invalid data refused before it reached SQLite (a missing required column).
class InvalidDataException : public DbException {
public:
    explicit InvalidDataException(const QString& message)
        : DbException(0, message)
    {
    }
};

// A prepared statement. Bind, then step through the rows; reset() makes it reusable.
class SqlStatement {
public:
    SqlStatement(sqlite3* db, sqlite3_stmt* stmt)
        : m_db(db)
        , m_stmt(stmt)
    {
    }
    // Resets the cached statement so it holds no read snapshot once the caller is done.
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;
    SqlStatement(SqlStatement&& other) noexcept
        : m_db(other.m_db)
        , m_stmt(std::exchange(other.m_stmt, nullptr))
        , m_owned(other.m_owned)
        , m_texts(std::move(other.m_texts))
        , m_shared(std::move(other.m_shared))
    {
    }

    SqlStatement& bind(int index, const SqlValue& value);
    SqlStatement& bind(int index, qint64 value);
    SqlStatement& bind(int index, const QString& value);
    SqlStatement& bindNull(int index);
    // Binds text whose UTF-8 copy this statement keeps until it is reset, so SQLite need not
    // make a second copy of its own.
    SqlStatement& bindText(int index, const QString& value);
    // The same for text that is already UTF-8.
    SqlStatement& bindUtf8(int index, QByteArray utf8);
    // Makes room for the UTF-8 of texts about to be bound with bindText(), `units` UTF-16
    // units in all: they share one buffer instead of a copy each.
    SqlStatement& reserveText(qsizetype units);

    // Moves to the next row; false when there is none.
    bool next();
    // Runs a statement that returns no rows.
    void exec();

    [[nodiscard]] qint64 integer(int column) const;
    [[nodiscard]] std::optional<qint64> optInteger(int column) const;
    [[nodiscard]] QString text(int column) const;
    [[nodiscard]] std::optional<QString> optText(int column) const;
    // The column's UTF-8 bytes, valid until the next step or reset; empty for NULL.
    [[nodiscard]] QUtf8StringView utf8(int column) const;
    [[nodiscard]] bool isNull(int column) const;

    void reset();

private:
    [[noreturn]] void fail(int rc) const;

    friend class SqlConnection;
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
    bool m_owned = false; // finalized on destruction instead of cached
    QVarLengthArray<QByteArray, 24> m_texts; // bound by bindText(), alive until reset
    QByteArray m_shared; // texts bound after reserveText(); never grown once in use
};

// One SQLite connection. Used only from the database worker; not thread-safe on its own.
// Statements are prepared once and cached by their text: SQL text is only ever built from
// our own fixed column and table names, never from outside input.
class SqlConnection {
public:
    SqlConnection() = default;
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Opens read-write (creating the file), or read-only for a second connection that only
    // reads a file another connection keeps up to date.
    void open(const QString& path, bool readOnly = false);
    void close();
    [[nodiscard]] bool isOpen() const { return m_db != nullptr; }

    // A cached statement, reset and with its bindings cleared.
    SqlStatement prepare(const QByteArray& sql);
    // A statement used once (its text varies, e.g. with the length of a placeholder list).
    SqlStatement prepareOnce(const QByteArray& sql);
    // Runs one or more statements without parameters.
    void execScript(const char* sql);

    [[nodiscard]] qint64 lastInsertId() const;
    [[nodiscard]] int changes() const;
    [[nodiscard]] int userVersion();
    void setUserVersion(int version);
    [[nodiscard]] bool inTransaction() const;

    // Runs fn inside BEGIN IMMEDIATE ... COMMIT; any exception rolls back and is rethrown.
    template <typename F> auto transaction(F&& fn)
    {
        begin();
        try {
            if constexpr (std::is_void_v<decltype(fn())>) {
                fn();
                commit();
            } else {
                auto result = fn();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    // Tables written since the last take; filled by SQLite's update hook and by markChanged
    // for statements the hook does not see (a DELETE without WHERE truncates silently).
    void markChanged(TableMask tables);
    [[nodiscard]] TableMask takeChanged();
    // How many writes this connection has made to a table since it opened (rows seen by the
    // update hook, plus markChanged calls). Lets worker-side caches tell that nothing but
    // themselves wrote a table meanwhile.
    [[nodiscard]] quint64 writeCount(Table table) const;
    // The rows (rowids) of `table` written since its write count was `since`, in the order
    // written, when each of those writes is known (the update hook saw it, and it is among
    // the last few kept); none when any is not, as after markChanged.
    [[nodiscard]] std::optional<QList<qint64>> rowsWrittenSince(Table table, quint64 since) const;
    // SQLite's data_version: changes when another connection commits to the file.
    [[nodiscard]] qint64 dataVersion();

    // Worker-side state that a data-access class keeps with this connection, one per type,
    // created on first use and dropped when the connection closes.
    template <typename T> T& attached()
    {
        std::shared_ptr<void>& slot = m_attached[std::type_index(typeid(T))];
        if (!slot) {
            slot = std::make_shared<T>();
        }
        return *static_cast<T*>(slot.get());
    }

    [[nodiscard]] sqlite3* handle() const { return m_db; }

private:
    void begin();
    void commit();
    void rollback();
    static void onUpdate(void* self, int op, const char* dbName, const char* table, long long row);

    sqlite3* m_db = nullptr;
    QHash<QByteArray, sqlite3_stmt*> m_cache;
    TableMask m_changed = 0;
    TableMask m_changedBeforeTxn = 0;
    std::array<quint64, 3> m_writes {}; // by table: conversations, messages, contacts
    // The last rows the update hook saw written, by table, each with the write count it made.
    static constexpr size_t kKeptRows = 64;
    std::array<std::deque<std::pair<quint64, qint64>>, 3> m_rowLog;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_attached;
};

} // namespace vt
