/*
 * Checks the text helpers for time labels, dates, sizes, durations, paths, URL names and report
 * files, mostly through tables of input and expected text. Qt Test calls each slot ending in _data
 * first and then runs the slot of the same base name once per row. initTestCase() must come before
 * them: it fixes the time zone that at() relies on and loads a small translation table into
 * m_i18n, which the label tests share. Those tests pass the current time as an argument, so their
 * results do not depend on the clock.
 */
#include "core/format/media_format.h"
#include "core/format/text_dump.h"
#include "core/format/time_format.h"
#include "core/i18n/app_i18n.h"
#include "file_mode.h"
#include "test_main.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <ctime>

using namespace vt::format;

namespace {

// A translation table whose texts show their parameters.
constexpr auto kTable = R"({"time": {
    "am": "AM", "pm": "PM",
    "today": "T {ap} {h} {H}:{mm}", "yesterday": "Y",
    "mon": "Mon", "tue": "Tue", "wed": "Wed", "thu": "Thu", "fri": "Fri", "sat": "Sat", "sun": "Sun",
    "chatYear": "CY {y}-{m}-{d} {ap} {h} {H}:{mm}", "chatToday": "CT {ap} {h} {H}:{mm} {y}{m}{d}",
    "chatDay": "CD {m}-{d} {ap} {h} {H}:{mm} {y}",
    "justNow": "now", "minAgo": "{min}m", "hourAgo": "{hour}h", "dayAgo": "{day}d"}})";

// Local time in the test's zone (Europe/Berlin) as milliseconds.
qint64 at(const char* text)
{
    // The text is parsed only for its date and time fields, which are then read as local time. The
    // result therefore depends on TZ being set already, which holds because data slots run after
    // initTestCase().
    const QDateTime dt = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    Q_ASSERT(dt.isValid());
    return QDateTime(dt.date(), dt.time(), Qt::LocalTime).toMSecsSinceEpoch();
}

} // namespace

class TestFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        // Berlin was one hour ahead of UTC at the epoch. If the zone data were missing and local
        // time fell back to UTC, this would give 0 and stop the run before the daylight saving
        // rows mislead anyone.
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(0).offsetFromUtc(), 3600);
        QVERIFY(m_dir.isValid());
        QFile table(m_dir.path() + QStringLiteral("/en.json"));
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write(kTable);
        // Closing flushes the table to disk before AppI18n reads it; the file name matches the
        // language passed to loadNow().
        table.close();
        m_i18n = std::make_unique<vt::AppI18n>(m_dir.path());
        m_i18n->loadNow(QStringLiteral("en"));
    }

    // The rows pin an order of choices: today or later gives the clock time, then yesterday, then
    // a weekday within the current week, then month and day, and the full date for another year.
    // In the expected texts {h} is the 12-hour value and {H} the padded 24-hour one, so 00:05
    // reads "AM 12 00:05".
    void listLabel_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("expected");
        // 2026-01-07 is a Wednesday.
        QTest::newRow("today morning")
            << at("2026-01-07T10:00") << at("2026-01-07T00:05") << "T AM 12 00:05";
        QTest::newRow("today afternoon")
            << at("2026-01-07T23:00") << at("2026-01-07T12:30") << "T PM 12 12:30";
        QTest::newRow("future is today")
            << at("2026-01-07T10:00") << at("2026-01-09T13:07") << "T PM 1 13:07";
        // Only two minutes lie between the times, yet midnight does too: the calendar day decides,
        // not the elapsed time.
        QTest::newRow("23:59 yesterday at 00:01")
            << at("2026-01-07T00:01") << at("2026-01-06T23:59") << "Y";
        QTest::newRow("monday of the week")
            << at("2026-01-07T10:00") << at("2026-01-05T08:00") << "Mon";
        // Weeks start on Monday. Sunday the 11th and Monday the 5th are six days apart but share a
        // week; the next row, one minute before that Monday, already falls back to the date.
        QTest::newRow("sunday shows monday")
            << at("2026-01-11T22:00") << at("2026-01-05T00:00") << "Mon";
        QTest::newRow("previous sunday")
            << at("2026-01-11T22:00") << at("2026-01-04T23:59") << "01-04";
        // On a Monday the week has only just begun, so Saturday belongs to the previous one and
        // gets no weekday name.
        QTest::newRow("monday: day before yesterday")
            << at("2026-03-09T09:00") << at("2026-03-07T09:00") << "03-07";
        QTest::newRow("monday: previous year")
            << at("2024-01-01T09:00") << at("2023-12-30T09:00") << "2023-12-30";
        // The week is tested before the year: Monday 31 December and Wednesday 2 January share a
        // week, so the weekday wins over the full date.
        QTest::newRow("2 January: 31 December weekday")
            << at("2030-01-02T09:00") << at("2029-12-31T09:00") << "Mon";
        QTest::newRow("last year")
            << at("2026-06-01T09:00") << at("2025-06-01T09:00") << "2025-06-01";
        // Daylight saving: 31 March 2024 has 23 hours, 27 October 2024 has 25.
        QTest::newRow("spring: saturday before is not yesterday")
            << at("2024-04-01T08:00") << at("2024-03-30T23:30") << "03-30";
        // Monday's midnight minus 24 hours is 23:00 on Saturday, because Sunday lost an hour.
        // Counting that way would turn Saturday 23:30 in the row above into yesterday, so days
        // must be counted on the calendar.
        QTest::newRow("spring: sunday is yesterday")
            << at("2024-04-01T00:30") << at("2024-03-31T00:10") << "Y";
        // The opposite case: midnight minus 24 hours is 01:00 on the 25-hour Sunday, so 00:10
        // would be missed as yesterday.
        QTest::newRow("autumn: sunday 00:10 is yesterday")
            << at("2024-10-28T00:30") << at("2024-10-27T00:10") << "Y";
        // These times are 24 hours and 20 minutes apart and still on the same day.
        QTest::newRow("autumn: today at 00:10")
            << at("2024-10-27T23:30") << at("2024-10-27T00:10") << "T AM 12 00:10";
        // Zero means no time and gives empty text, not a date in 1970.
        QTest::newRow("zero") << at("2026-01-07T10:00") << qint64(0) << "";
    }
    void listLabel()
    {
        QFETCH(qint64, now);
        QFETCH(qint64, time);
        QFETCH(QString, expected);
        QCOMPARE(timeFormat(time, *m_i18n, now), expected);
    }

    // The placeholders expose the padding: month, day and 24-hour value have two digits while {h}
    // has none added, so 21:09 on 3 February reads "02-03 PM 9 21:09".
    void chatLabel_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("today 00:05")
            << at("2026-05-07T10:00") << at("2026-05-07T00:05") << "CT AM 12 00:05 20260507";
        QTest::newRow("today 12:30")
            << at("2026-05-07T13:00") << at("2026-05-07T12:30") << "CT PM 12 12:30 20260507";
        QTest::newRow("other day")
            << at("2026-05-07T13:00") << at("2026-02-03T21:09") << "CD 02-03 PM 9 21:09 2026";
        // About thirteen hours apart, but the year differs, so the long form with the year is
        // used.
        QTest::newRow("other year")
            << at("2026-01-01T13:00") << at("2025-12-31T23:59") << "CY 2025-12-31 PM 11 23:59";
        QTest::newRow("zero") << at("2026-01-01T13:00") << qint64(0) << "";
    }
    void chatLabel()
    {
        QFETCH(qint64, now);
        QFETCH(qint64, time);
        QFETCH(QString, expected);
        QCOMPARE(hoursTimeFormat(time, *m_i18n, now), expected);
    }

    // Elapsed time decides below a day and calendar days decide beyond it. Units are cut, not
    // rounded: 59,999 ms is still "now", and 3,599 seconds gives 59 minutes.
    void feed_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("expected");
        const qint64 now = at("2026-05-07T12:00");
        QTest::newRow("future") << now << now + 3'600'000 << "now";
        QTest::newRow("59 s") << now << now - 59'999 << "now";
        QTest::newRow("1 min") << now << now - 60'000 << "1m";
        QTest::newRow("59:59") << now << now - 3'599'000 << "59m";
        // This is 13:00 on the day before, yet the hour form wins over yesterday; the 25-hour row
        // below shows the switch.
        QTest::newRow("23 h") << now << now - 23 * 3'600'000LL << "23h";
        QTest::newRow("25 h over one midnight") << now << now - 25 * 3'600'000LL << "Y";
        // Only 71 hours have passed, which would be two full days, but the dates are three apart.
        QTest::newRow("3 days") << now << at("2026-05-04T13:00") << "3d";
        QTest::newRow("7 days") << now << at("2026-04-30T12:00") << "04-30";
        QTest::newRow("last year")
            << at("2026-01-03T12:00") << at("2025-12-20T12:00") << "2025-12-20";
        // 30 March 2024 23:30 to 1 April 00:30 is 24 real hours and two calendar days.
        QTest::newRow("spring: two calendar days")
            << at("2024-04-01T00:30") << at("2024-03-30T23:30") << "2d";
        QTest::newRow("zero") << now << qint64(0) << "";
    }
    void feed()
    {
        QFETCH(qint64, now);
        QFETCH(qint64, time);
        QFETCH(QString, expected);
        QCOMPARE(feedTime(time, *m_i18n, now), expected);
    }

    void dates()
    {
        const qint64 t = at("2026-01-05T09:30:07");
        // In these patterns i stands for minutes, while m is the month.
        QCOMPARE(dateFormat(QStringLiteral("Y-m-d H:i"), t), QStringLiteral("2026-01-05 09:30"));
        QCOMPARE(dateFormat(QStringLiteral("m-d H:i:s"), t), QStringLiteral("01-05 09:30:07"));
        QCOMPARE(dateFormat(QStringLiteral("Y-m-d"), 0), QString());
        QCOMPARE(pad2(7), QStringLiteral("07"));
        QCOMPARE(pad2(12), QStringLiteral("12"));
    }

    // Below 1024 the count stays whole, with no space before the unit; from there on, steps of
    // 1024 give two decimals, as in 1536 / 1024 = 1.50 KB.
    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << qint64(0) << "0B";
        QTest::newRow("1023") << qint64(1023) << "1023B";
        QTest::newRow("1024") << qint64(1024) << "1.00 KB";
        QTest::newRow("1536") << qint64(1536) << "1.50 KB";
        QTest::newRow("1 MiB") << qint64(1048576) << "1.00 MB";
        QTest::newRow("1 GiB") << (qint64(1) << 30) << "1.00 GB";
        // TB is the largest unit, so the number grows instead of moving up. The cast comes before
        // the shift because the value does not fit in an int.
        QTest::newRow("2048 TiB stays TB") << (qint64(2048) << 40) << "2048.00 TB";
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(fileSize(bytes), expected);
    }

    // Negative input is clamped to zero. Hours appear from 3600 seconds on, unpadded and without
    // wrapping into days: 3725 is 1 hour, 2 minutes and 5 seconds, and 360000 is 100 hours.
    void durations_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("negative") << qint64(-5) << "00:00";
        QTest::newRow("75") << qint64(75) << "01:15";
        QTest::newRow("3599") << qint64(3599) << "59:59";
        QTest::newRow("3725") << qint64(3725) << "1:02:05";
        QTest::newRow("100 h") << qint64(360000) << "100:00:00";
    }
    void durations()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        QCOMPARE(durationText(seconds), expected);
    }

    void paths_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain path") << "/tmp/a b.txt"
                                    << "/tmp/a b.txt";
        // Only a file URL is percent-decoded and reduced to its path; an http address comes back
        // unchanged.
        QTest::newRow("file url") << "file:///tmp/a%20b.txt"
                                  << "/tmp/a b.txt";
        QTest::newRow("http untouched") << "https://x/y"
                                        << "https://x/y";
    }
    void paths()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(localFilePathOf(input), expected);
    }

    void urlNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "fb";
        QTest::newRow("name") << "https://a.com/x/report.pdf?x=1"
                              << "report.pdf";
        // The empty piece after the last slash is passed over, so the name before it is used.
        QTest::newRow("trailing slash") << "https://a.com/x/report.pdf/"
                                        << "report.pdf";
        QTest::newRow("no dot") << "https://a.com/x/report"
                                << "fb";
        // The host contains a dot but is not part of the path, so it does not count as a file
        // name.
        QTest::newRow("host only") << "https://a.com"
                                   << "fb";
        QTest::newRow("encoded") << "https://a.com/%E6%8A%A5%20a.pdf" << QStringLiteral("报 a.pdf");
        // The path is split before it is decoded, so the returned name can itself contain a slash.
        QTest::newRow("encoded slash stays in piece") << "https://a.com/a%2Fb.pdf"
                                                      << "a/b.pdf";
    }
    void urlNames()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(fileNameFromUrl(url, QStringLiteral("fb")), expected);
        // The empty row also checks the fallback used when the caller passes none.
        if (url.isEmpty()) {
            QCOMPARE(fileNameFromUrl(url), QStringLiteral("download"));
        }
    }

    void dump()
    {
        QTemporaryDir dir;
        const qint64 now = at("2026-01-05T09:30:07");
        // Takes the name that writeTextDump() derives from the same second, which forces it to
        // find a free one.
        QFile old(dir.path() + QStringLiteral("/call_diag_20260105T093007.txt"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older and longer content");
        old.close();
        // A report of the same second never replaces the earlier one.
        const QString path = writeTextDump(QStringLiteral("诊断 ok"), now, dir.path());
        QCOMPARE(path, dir.path() + QStringLiteral("/call_diag_20260105T093007 (1).txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("诊断 ok"));
        // A call's report is the user's alone.
        QCOMPARE(vt::test::modeOf(path), 0600);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("older and longer content"));
        old.close();
        // Both the plain name and "(1)" are taken by now, so the number goes up once more.
        QCOMPARE(writeTextDump(QStringLiteral("3"), now, dir.path()),
            dir.path() + QStringLiteral("/call_diag_20260105T093007 (2).txt"));
        // Directories cannot be created under /proc, so this provokes a failure, which must arrive
        // as an exception and not as an empty path.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
            writeTextDump(QStringLiteral("x"), now, QStringLiteral("/proc/no/such/dir")));
    }

private:
    // Declared before m_i18n and so destroyed after it: the table's directory exists for as long
    // as the translator does.
    QTemporaryDir m_dir;
    std::unique_ptr<vt::AppI18n> m_i18n;
};

VT_TEST_GUILESS_MAIN(TestFormat)
#include "test_format.moc"
