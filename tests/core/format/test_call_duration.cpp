/*
 * Pins down the two texts for the length of a call, one with hours and one that stops at minutes.
 * A single table of seconds feeds both functions.
 */
#include "core/format/call_duration.h"
#include "test_main.h"

#include <QtTest>

using namespace vt::format;

class TestCallDuration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formats_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("record");

        QTest::newRow("zero") << qint64(0) << QStringLiteral("00:00:00") << QStringLiteral("00:00");
        QTest::newRow("59 s") << qint64(59) << QStringLiteral("00:00:59")
                              << QStringLiteral("00:59");
        QTest::newRow("one minute")
            << qint64(60) << QStringLiteral("00:01:00") << QStringLiteral("01:00");
        QTest::newRow("just under an hour")
            << qint64(3599) << QStringLiteral("00:59:59") << QStringLiteral("59:59");
        // Here the two forms part: the clock carries into hours, while the record goes on counting
        // minutes.
        QTest::newRow("one hour") << qint64(3600) << QStringLiteral("01:00:00")
                                  << QStringLiteral("60:00");
        // 3725 is 1 * 3600 + 2 * 60 + 5 for the clock and 62 * 60 + 5 for the record.
        QTest::newRow("3725 s") << qint64(3725) << QStringLiteral("01:02:05")
                                << QStringLiteral("62:05");
        // Neither field has an upper bound.
        QTest::newRow("100 h") << qint64(360000) << QStringLiteral("100:00:00")
                               << QStringLiteral("6000:00");
        // A negative length shows as zero, not with a minus sign.
        QTest::newRow("-1") << qint64(-1) << QStringLiteral("00:00:00") << QStringLiteral("00:00");
        QTest::newRow("-5") << qint64(-5) << QStringLiteral("00:00:00") << QStringLiteral("00:00");
        // This value has no positive counterpart in qint64, so negating it would overflow.
        QTest::newRow("most negative") << std::numeric_limits<qint64>::min()
                                       << QStringLiteral("00:00:00") << QStringLiteral("00:00");
    }

    void formats()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, clock);
        QFETCH(QString, record);
        QCOMPARE(formatCallDuration(seconds), clock);
        QCOMPARE(formatCallRecordDuration(seconds), record);
    }
};

VT_TEST_GUILESS_MAIN(TestCallDuration)
#include "test_call_duration.moc"
