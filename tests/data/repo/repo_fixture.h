#pragma once

// A signed-in engine for repository tests: a real SQLite file in a temporary folder, the REST
// client against the loopback backend, an open credential store and a manual clock.

#include "await.h"
#include "composition/services/services.h"
#include "core/config/app_config.h"
#include "core/notify/notice_bus.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/util/service_container.h"
#include "data/db/app_database.h"
#include "log_capture.h"
#include "loopback_backend.h"
#include "manual_clock.h"
#include "prefs.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>

#include <sqlite3.h>

namespace vt::test {

// Runs a task to its end in a nested event loop; returns its result or rethrows its failure.
template <typename T> T finish(QCoro::Task<T> task)
{
    return vt::test::await(std::move(task));
}

template <typename T> T finish(OwnedTask<T> task)
{
    return vt::test::await(std::move(task));
}

// One engine: container, backend, database file, preferences.
class RepoEnv {
public:
    RepoEnv()
    {
        QStandardPaths::setTestModeEnabled(true);
        if (!dir.isValid() || !backend.start()) {
            qFatal("test environment");
        }
        qputenv("VANTORELL_CA_FILE", backend.caFile().toUtf8());
        prefs = vt::test::openPrefs(dir.path() + QStringLiteral("/prefs.ini"));
        vt::registerServices(c);
        c.provide<CredentialStore>(prefs.get());
        finish(prefs->saveAuthToken(QStringLiteral("session-token")));
        c.override<AppConfig>(std::make_unique<AppConfig>(backend.host(), QString()));
        clock = &c.override<Clock>(std::make_unique<ManualClock>(kStart));
        c.override<AppDatabase>(std::make_unique<AppDatabase>(dir.path()));
        QObject::connect(&c.get<NoticeBus>(), &NoticeBus::noticePosted, &c,
            [this](const AppNotice&) { ++notices; });
    }
    ~RepoEnv() = default;
    RepoEnv(const RepoEnv&) = delete;
    RepoEnv& operator=(const RepoEnv&) = delete;

    [[nodiscard]] QString dbPath() const
    {
        return dir.path() + u'/' + QString::fromLatin1(AppDatabase::fileName);
    }
    // Notices are delivered from the event loop after the failing call returned.
    static void flush() { QCoreApplication::processEvents(); }

    static constexpr qint64 kStart = 1'700'000'000'000LL;
    QTemporaryDir dir;
    LogCapture log;
    LoopbackBackend backend;
    std::unique_ptr<CredentialStore> prefs;
    ServiceContainer c;
    ManualClock* clock = nullptr;
    int notices = 0;
};

// {"code":0,"msg":"ok","data":[...]}
inline ScriptedReply listReply(const QJsonArray& rows)
{
    return ScriptedReply::envelope(0, rows);
}

// Direct reads of the database file, beside the app's connection.
class Sql {
public:
    explicit Sql(const QString& path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK) {
            qFatal("cannot open %s", qPrintable(path));
        }
    }
    ~Sql() { sqlite3_close(m_db); }
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    // The first column of every row, as text ("<null>" for NULL).
    QStringList column(const QString& sql)
    {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            qWarning("%s", sqlite3_errmsg(m_db));
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out << (text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
        }
        sqlite3_finalize(st);
        return out;
    }
    QString one(const QString& sql)
    {
        const QStringList all = column(sql);
        return all.isEmpty() ? QString() : all.first();
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace vt::test
