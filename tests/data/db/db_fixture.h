#pragma once

#include "await.h"
#include "data/db/app_database.h"
#include "data/model/message.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoroTask>

#include <sqlite3.h>

#include <memory>

namespace vt::test {

// Runs a task to its end in a nested event loop and returns its result or rethrows its
// failure (QCoro::waitFor of QCoro 0.8 never returns when the task throws).
template <typename T> T wait(QCoro::Task<T> task)
{
    return vt::test::await(std::move(task));
}

// A server message as the backend sends it.
inline Message serverMessage(const QString& conv, qint64 serverId, const QString& msgId,
    const QString& from, const QString& content, qint64 sendTime, QJsonObject more = {})
{
    QJsonObject j = std::move(more);
    if (serverId != 0) {
        j.insert(QStringLiteral("id"), serverId);
    }
    if (!msgId.isEmpty()) {
        j.insert(QStringLiteral("msg_id"), msgId);
    }
    j.insert(QStringLiteral("fromUser"), QJsonObject { { QStringLiteral("id"), from } });
    j.insert(QStringLiteral("content"), content);
    j.insert(QStringLiteral("type"), QStringLiteral("text"));
    j.insert(QStringLiteral("sendTime"), sendTime);
    return Message::fromServerJson(j, conv);
}

// An outgoing message as the sender stores it before the server answers.
inline Message outgoing(const QString& conv, const QString& clientId, const QString& from,
    const QString& content, qint64 sendTime, const QString& status = QStringLiteral("going"))
{
    return Message(std::nullopt, std::nullopt, std::nullopt, clientId, conv, from, {}, {}, conv, {},
        QStringLiteral("text"), content, sendTime, {}, {}, 0, 1, 0, 0, status,
        QJsonObject { { QStringLiteral("localPath"), QStringLiteral("/tmp/a.png") } });
}

// Direct access to a database file, beside the app's connection.
class RawDb {
public:
    explicit RawDb(const QString& path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK) {
            qFatal("cannot open %s", qPrintable(path));
        }
    }
    ~RawDb() { sqlite3_close(m_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const char* sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err);
            sqlite3_free(err);
            QTest::qFail(qPrintable(msg), __FILE__, __LINE__);
        }
    }
    // One column (the first unless told) of every row, as text.
    QStringList column(const char* sql, int index = 0)
    {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
            QTest::qFail(sqlite3_errmsg(m_db), __FILE__, __LINE__);
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, index));
            out << (text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
        }
        sqlite3_finalize(st);
        return out;
    }
    QString one(const char* sql)
    {
        const QStringList all = column(sql);
        return all.isEmpty() ? QString() : all.first();
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace vt::test
