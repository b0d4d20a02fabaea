/*
 * Checks the main window's first rectangle against worked examples: 1200 × 800 centred where it
 * fits, smaller on small work areas.
 */
#include "initial_geometry.h"
#include "test_main.h"

#include <QTest>

// The main window's first place on different work areas and scales.
class TestHostGeometry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initialPlace_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("1920x1040") << QRect(0, 0, 1920, 1040) << 1.0 << QRect(360, 120, 1200, 800);
        QTest::newRow("1280x680") << QRect(0, 0, 1280, 680) << 1.0 << QRect(40, 40, 1200, 600);
        // The size stops shrinking at 900 × 600, even though the area is only 560 high; the top
        // stays at 0 instead of going to -20.
        QTest::newRow("smaller than the minimum")
            << QRect(0, 0, 900, 560) << 1.0 << QRect(0, 0, 900, 600);
        // The area is divided by the scale first, to about 1706 × 933; then (1706 - 1200) / 2 =
        // 253 and (933 - 800) / 2 = 66.
        QTest::newRow("150 %") << QRect(0, 0, 2560, 1400) << 1.5 << QRect(253, 66, 1200, 800);
        QTest::newRow("offset work area")
            << QRect(1920, 30, 1280, 800) << 1.0 << QRect(1920 + 40, 30 + 40, 1200, 720);
    }
    void initialPlace()
    {
        QFETCH(QRect, area);
        QFETCH(double, scale);
        QFETCH(QRect, expected);
        QCOMPARE(vt::host::initialGeometry(area, scale), expected);
    }
};

VT_TEST_GUILESS_MAIN(TestHostGeometry)
#include "test_host_geometry.moc"
