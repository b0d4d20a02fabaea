#pragma once

#include "data/db/sql_connection.h"

#include <QByteArray>

#include <array>

// SQL shared by the data-access classes. Table and column names are our own constants; every
// value travels as a bound parameter.
namespace vt::tables {

// "?, ?, ..." for an IN list of n bound values.
[[nodiscard]] QByteArray placeholders(qsizetype n);

extern const QByteArray kMessageColumns;
extern const QByteArray kConversationColumns;
extern const QByteArray kContactColumns;

[[nodiscard]] DbMessage readMessage(const SqlStatement& st);

// Reads message rows of one query. Equal values of the columns that repeat from row to row
// (conversation, sender, addressee, type, status, empty JSON) share one string, so a window
// of rows costs a few allocations per row instead of one per column.
class MessageRowReader {
public:
    [[nodiscard]] DbMessage read(const SqlStatement& st);

private:
    // The last few values of one column, compared by their stored bytes.
    class RecentTexts {
    public:
        QString take(QUtf8StringView utf8);

    private:
        static constexpr qsizetype kMaxBytes = 120; // longer values are not shared
        struct Entry {
            QString text;
            qsizetype size = -1;
            std::array<char, kMaxBytes> bytes;
        };
        std::array<Entry, 4> m_entries;
        int m_next = 0;
    };
    std::array<RecentTexts, 10> m_recent;
};
[[nodiscard]] DbConversation readConversation(const SqlStatement& st);
[[nodiscard]] DbContact readContact(const SqlStatement& st);

// "INSERT INTO <table> (<present columns>) VALUES (?, ...)", optionally with an upsert tail
// that updates the present columns except `keepColumns` on a primary-key conflict.
// The SQL text of an insert with these present columns; built once per column set.
QByteArray insertSql(const char* table, quint32 presentMask, const QList<const char*>& columns,
    const char* conflictKey);

template <typename Companion>
void insert(
    SqlConnection& c, const char* table, const Companion& row, const char* conflictKey = nullptr)
{
    QList<const char*> columns;
    QList<SqlValue> values;
    quint32 mask = 0; // one bit per column position: the exact set of present columns
    columns.reserve(24);
    values.reserve(24);
    row.forEachPresent([&](int position, const char* column, SqlValue value) {
        mask |= 1u << position;
        columns << column;
        values << std::move(value);
    });
    auto st = c.prepare(insertSql(table, mask, columns, conflictKey));
    for (int i = 0; i < values.size(); ++i) {
        st.bind(i + 1, values[i]);
    }
    st.exec();
}

// "UPDATE <table> SET <present columns> WHERE <keyColumn> = ?". Nothing present: no-op.
template <typename Companion>
void update(SqlConnection& c, const char* table, const Companion& row, const char* keyColumn,
    const SqlValue& key)
{
    QByteArray sets;
    QList<SqlValue> values;
    row.forEachPresent([&](int, const char* column, SqlValue value) {
        if (!sets.isEmpty()) {
            sets += ", ";
        }
        sets += QByteArray(column) + " = ?";
        values << std::move(value);
    });
    if (values.isEmpty()) {
        return;
    }
    auto st = c.prepare(
        QByteArray("UPDATE ") + table + " SET " + sets + " WHERE " + keyColumn + " = ?");
    for (int i = 0; i < values.size(); ++i) {
        st.bind(i + 1, values[i]);
    }
    st.bind(int(values.size()) + 1, key);
    st.exec();
}

// As update(), but only where some present column other than `stampColumn` differs from the
// row: a patch that changes nothing writes nothing, so the row keeps its time and no watch of
// the table reads it all again.
template <typename Companion>
void updateChanged(SqlConnection& c, const char* table, const Companion& row, const char* keyColumn,
    const SqlValue& key, const char* stampColumn)
{
    QByteArray sets;
    QByteArray differs;
    QList<SqlValue> values;
    QList<SqlValue> compared;
    row.forEachPresent([&](int, const char* column, SqlValue value) {
        sets += (sets.isEmpty() ? "" : ", ") + QByteArray(column) + " = ?";
        if (qstrcmp(column, stampColumn) != 0) {
            differs += (differs.isEmpty() ? "" : " OR ") + QByteArray(column) + " IS NOT ?";
            compared << value;
        }
        values << std::move(value);
    });
    if (compared.isEmpty()) {
        return;
    }
    auto st = c.prepare(QByteArray("UPDATE ") + table + " SET " + sets + " WHERE " + keyColumn
        + " = ? AND (" + differs + ")");
    int i = 1;
    for (const SqlValue& value : std::as_const(values)) {
        st.bind(i++, value);
    }
    st.bind(i++, key);
    for (const SqlValue& value : std::as_const(compared)) {
        st.bind(i++, value);
    }
    st.exec();
}

} // namespace vt::tables
