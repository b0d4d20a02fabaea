/*
 * Kills and restarts a child client while messages keep arriving, then checks from its database
 * file that none was lost. Control stays in the polling loops: they pump events, so the burst
 * timer, the backend's signals and the child's stdout lines run lambdas that share the figures,
 * the current process and the killed flag. Each round hooks up its triggers, starts the client,
 * waits for the kill, removes the triggers and lets the burst go on against a dead client. After
 * the last round the burst stops, so the total is fixed before the final client catches up and
 * scrolls.
 */
#include "burst_kill_run.h"

#include "demo_backend.h"
#include "loopback_backend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <csignal>
#include <functional>

namespace vt::test {

namespace {

const QString kHistory = QStringLiteral("/enterprise/im/getMessageList");
// Has to agree with the LIKE 'burst-%' pattern in the counting query, or the rows sent here are
// not counted.
const QString kPrefix = QStringLiteral("burst-");

// Runs the event loop until `done` or the deadline; false on the deadline.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that came true during the last pass
    // still counts as success.
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // The burst timer and the child's output are served in here; without it nothing the
        // condition looks at would change.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// The two message counts cover only rows of the burst, while the gaps are those of the whole
// conversation. A query that yields no row leaves its zeros in place.
struct Counted {
    int rows = 0;
    int distinct = 0;
    int gaps = 0;
};

// Read straight from the client's file, beside its own connection.
Counted count(const QString& file, const QString& conversation)
{
    Counted out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and it has to be closed then too.
        sqlite3_close(db);
        return out;
    }
    // The client may be writing to the same file, so a locked database is retried for up to 5 s
    // before the query gives up.
    sqlite3_busy_timeout(db, 5000);
    const QByteArray conv = conversation.toUtf8();
    // Binds the conversation to the statement's single placeholder and reads one row; `second` is
    // null for a query with one column.
    const auto one = [&](const char* sql, int* first, int* second) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, conv.constData(), int(conv.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) {
                *first = sqlite3_column_int(st, 0);
                if (second) {
                    *second = sqlite3_column_int(st, 1);
                }
            }
        }
        sqlite3_finalize(st);
    };
    // The text of a burst message is numbered and so unique, which makes rows minus distinct texts
    // the surplus copies: burst-1, burst-2, burst-2 gives 3 rows, 2 distinct, 1 duplicate.
    one("SELECT count(*), count(DISTINCT content) FROM db_messages "
        "WHERE conversation_id = ? AND content LIKE 'burst-%'",
        &out.rows, &out.distinct);
    one("SELECT count(*) FROM db_history_gaps WHERE conversation_id = ?", &out.gaps, nullptr);
    sqlite3_close(db);
    return out;
}

} // namespace

QString toString(KillPoint point)
{
    switch (point) {
    case KillPoint::bound:
        return QStringLiteral("bound");
    case KillPoint::firstPage:
        return QStringLiteral("first page");
    case KillPoint::secondPage:
        return QStringLiteral("second page");
    case KillPoint::synced:
        return QStringLiteral("synced");
    case KillPoint::commits:
        return QStringLiteral("commits");
    case KillPoint::scrolling:
        return QStringLiteral("scrolling");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

BurstKillFigures runBurstKill(const BurstKillOptions& options)
{
    BurstKillFigures figures;
    QTemporaryDir dir;
    DemoBackend demo;
    QString seedError;
    if (!dir.isValid() || !demo.loadDefaultSeed(&seedError) || !demo.start()) {
        figures.error = QStringLiteral("backend: ") + seedError;
        return figures;
    }
    DemoStore& store = demo.store();
    const DemoUser alice = *store.userByAccount(QStringLiteral("alice"));
    const QString bob = store.userByAccount(QStringLiteral("bob"))->id;
    const QString token = store.issueToken(alice.id);
    const QByteArray userJson
        = QJsonDocument(store.userInfoJson(alice)).toJson(QJsonDocument::Compact);
    // The client is told only the folder, so this name must be the one its database uses there.
    const QString file = dir.filePath(QStringLiteral("vantorell_im.sqlite"));

    // The other side writes on, whatever the client is doing.
    QTimer burst;
    burst.setInterval(options.tickMs);
    QObject::connect(&burst, &QTimer::timeout, &burst, [&] {
        for (int i = 0; i < options.perTick; ++i) {
            // The number moves on only after a successful send, so `sent` is both the count and
            // the highest number used. With 5 sent, the next text is burst-6.
            if (!demo.sendAs(bob, alice.id, kPrefix + QString::number(figures.sent + 1))) {
                figures.error = QStringLiteral("the backend refused a message");
                burst.stop();
                return;
            }
            ++figures.sent;
        }
    });

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A home inside the temporary folder keeps the child away from the settings and caches of the
    // user who runs the test.
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("VANTORELL_CA_FILE"), demo.loopback().caFile());
    env.insert(QStringLiteral("VANTORELL_UNDER_TEST"), QStringLiteral("true"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A line for each message received would bury the warnings.
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
        QStringLiteral("vantorell.debug=false;vantorell.chat.info=false"));
    const QString errors = dir.filePath(QStringLiteral("client.log"));

    // One client process at a time; what it says arrives line by line.
    std::unique_ptr<QProcess> client;
    std::function<void(const QByteArray&)> onLine;
    bool killed = false;
    const auto kill = [&] {
        // Several triggers can fire for one client; the flag lets the first through, so a round
        // adds one to the kill count at most.
        if (client && client->state() == QProcess::Running && !killed) {
            ::kill(pid_t(client->processId()), SIGKILL);
            killed = true;
            ++figures.kills;
        }
    };
    const auto start = [&](const QString& mode) {
        client = std::make_unique<QProcess>();
        client->setProcessEnvironment(env);
        // Appended, so the log keeps what earlier clients wrote before they were killed.
        client->setStandardErrorFile(errors, QIODevice::Append);
        QObject::connect(client.get(), &QProcess::readyReadStandardOutput, client.get(),
            [&, process = client.get()] {
                // One signal may bring several lines or part of one; an unfinished line stays
                // buffered until its end arrives.
                while (process->canReadLine()) {
                    const QByteArray line = process->readLine().trimmed();
                    // Lines the client wrote before it died can still be read after the kill, and
                    // must not count as new events.
                    if (onLine && !killed) {
                        onLine(line);
                    }
                }
            });
        killed = false;
        // The order is the one burst_client reads by position, with the mode last.
        client->start(options.client,
            { demo.loopback().host(), dir.path(), token, alice.id, QString::fromUtf8(userJson), bob,
                mode });
        return client->waitForStarted(10000);
    };
    const auto finished = [&] { return !client || client->state() == QProcess::NotRunning; };
    const auto fail = [&](const QString& what) {
        QFile log(errors);
        QString tail;
        if (log.open(QIODevice::ReadOnly)) {
            const QByteArray all = log.readAll();
            tail = QString::fromUtf8(all.right(3000));
        }
        figures.error = what + QStringLiteral("\n--- client log (tail) ---\n") + tail;
        // Ends a client that is still running without going through the kill helper, so the
        // figures do not count it as a planned kill.
        if (client && client->state() == QProcess::Running) {
            ::kill(pid_t(client->processId()), SIGKILL);
            client->waitForFinished(10000);
        }
        return figures;
    };

    burst.start();
    for (const KillPoint point : options.kills) {
        int pages = 0;
        int fills = 0;
        int steps = 0;
        int commits = 0;
        // The commit and scrolling points start counting only after the client reports the right
        // phase; the other points need no such wait.
        bool armed = point != KillPoint::commits && point != KillPoint::scrolling;
        QMetaObject::Connection bound;
        QMetaObject::Connection asked;
        if (point == KillPoint::bound) {
            bound = QObject::connect(
                &demo, &DemoBackend::userBound, &demo, [&](const QString& userId, int) {
                    if (userId == alice.id) {
                        kill();
                    }
                });
        }
        asked = QObject::connect(&demo.loopback(), &LoopbackBackend::requestReceived, &demo,
            [&](const RecordedRequest& r) {
                // Other conversations are caught up through the same path, so only pages of the
                // chat with bob count.
                if (r.path != kHistory
                    || r.json().value(u"toContactId").toVariant().toString() != bob) {
                    return;
                }
                ++pages;
                // While scrolling, the pages asked below a message: gaps and older history.
                const bool below = !r.json().value(u"last_id").toString().isEmpty();
                // Parsed as (armed && below) ? 1 : 0, so pages asked before the chat opened do not
                // count.
                fills += armed && below ? 1 : 0;
                const bool due = (point == KillPoint::firstPage && pages == 1)
                    || (point == KillPoint::secondPage && pages == 2)
                    || (point == KillPoint::scrolling && fills >= options.scrollRequestsBeforeKill);
                if (due) {
                    kill();
                }
            });
        onLine = [&](const QByteArray& line) {
            if (line == "synced") {
                if (point == KillPoint::synced) {
                    kill();
                }
                // Each finished pass restarts the count. With a limit of 3, the lines commit,
                // synced, commit, commit, commit kill at the last one, since the first came before
                // the pass ended.
                if (point == KillPoint::commits) {
                    armed = true;
                    commits = 0;
                }
            } else if (line == "commit" && point == KillPoint::commits && armed
                && ++commits >= options.commitsBeforeKill) {
                kill();
            } else if (line == "scrolling" && point == KillPoint::scrolling) {
                armed = true;
            } else if (line == "step" && point == KillPoint::scrolling && armed
                && ++steps >= options.scrollStepsBeforeKill) {
                kill(); // no page asked below a message yet: the window is still widening
            }
        };
        // Started only after the triggers are in place, so that an early connection or page
        // request is not missed.
        if (!start(
                point == KillPoint::scrolling ? QStringLiteral("scroll") : QStringLiteral("run"))) {
            return fail(QStringLiteral("the client did not start"));
        }
        const bool done = waitFor([&] { return killed || finished(); }, options.timeoutMs);
        // The lambdas refer to this round's local counters and must be gone before those leave
        // scope. Disconnecting `bound` when it was never connected does nothing.
        QObject::disconnect(bound);
        QObject::disconnect(asked);
        onLine = nullptr;
        if (!done || !killed) {
            return fail(QStringLiteral("no kill at ") + toString(point)
                + (done ? QStringLiteral(": the client ended") : QStringLiteral(": timed out")));
        }
        // SIGKILL is only sent at that point; waiting for the exit keeps the next client from
        // sharing the folder with this one.
        client->waitForFinished(10000);
        if (!figures.error.isEmpty()) {
            return fail(figures.error);
        }
        // Written while the client is dead.
        const int target = figures.sent + options.whileAway;
        if (!waitFor([&] { return figures.sent >= target; }, options.timeoutMs)) {
            return fail(QStringLiteral("the burst stalled"));
        }
    }
    burst.stop();

    // The last start: catch up, count, scroll to the oldest message, count again.
    bool caughtUp = false;
    bool scrolled = false;
    onLine = [&](const QByteArray& line) {
        if (line == "caughtup") {
            caughtUp = true;
            // Read as soon as the line arrives, because the client goes straight on to open the
            // chat and load more rows.
            figures.storedAfterCatchUp = count(file, bob).distinct;
        } else if (line.startsWith("scrolled ")) {
            const QList<QByteArray> words = line.split(' ');
            figures.scrollSteps = words.value(1).toInt();
            scrolled = true;
        }
    };
    if (!start(QStringLiteral("final"))) {
        return fail(QStringLiteral("the client did not start"));
    }
    // The wait also ends when the client exits, so the flag is tested again to tell a catch-up
    // from an early end.
    if (!waitFor([&] { return caughtUp || finished(); }, options.timeoutMs) || !caughtUp) {
        return fail(QStringLiteral("no catch-up after the last start"));
    }
    // Scrolling takes many page loads, so it gets four times the usual limit: 360 s with the
    // default of 90 s.
    if (!waitFor([&] { return scrolled || finished(); }, options.timeoutMs * 4) || !scrolled) {
        return fail(QStringLiteral("the chat did not reach its oldest message"));
    }
    const Counted end = count(file, bob);
    figures.storedAfterScroll = end.distinct;
    figures.duplicates = end.rows - end.distinct;
    // The client also reports the end of scrolling when it runs into its own step limit, so
    // remaining gaps are read from the table and not inferred from that line.
    figures.gapsLeft = end.gaps;
    // The client reports its scrolling before it quits, so its exit is awaited separately, and a
    // crash on the way out fails the run.
    if (!waitFor(finished, options.timeoutMs) || client->exitStatus() != QProcess::NormalExit
        || client->exitCode() != 0) {
        return fail(QStringLiteral("the client did not end by itself (status %1, code %2)")
                        .arg(int(client->exitStatus()))
                        .arg(client->exitCode()));
    }
    return figures;
}

} // namespace vt::test
