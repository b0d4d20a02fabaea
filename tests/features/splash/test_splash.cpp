#include "composition/services/services.h"
#include "core/ui/rounded_image.h"
#include "core/util/service_container.h"
#include "test_main.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

using namespace vt;

class TestSplash : public QObject {
    Q_OBJECT

    std::unique_ptr<ServiceContainer> m_container;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_page;
    QElapsedTimer m_sinceMade;

    QQuickItem* spinner() const
    {
        for (QQuickItem* item : m_page->findChildren<QQuickItem*>()) {
            if (QString::fromUtf8(item->metaObject()->className()).startsWith(u"CircularSpinner")) {
                return item;
            }
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Pixels are read back, so render in software.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_container = std::make_unique<ServiceContainer>();
        vt::registerServices(*m_container);
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_container->attachTo(m_engine.get());
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(750, 1334);

        QQmlComponent component(
            m_engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Vantorell/Splash/SplashPage.qml")));
        m_sinceMade.start();
        m_page.reset(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(m_page, qPrintable(component.errorString()));
        m_page->setParentItem(m_window->contentItem());
        m_page->setSize(m_window->size());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        m_page.reset();
        m_window.reset();
        m_engine.reset();
        m_container.reset();
    }

    void layoutInLayoutUnits_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // The 288-pixel logo while it covers the drawn size, the 512-pixel one beyond.
        QTest::addColumn<QString>("logo");
        const QString small = QStringLiteral("qrc:/assets/images/logo-288.png");
        QTest::newRow("design width") << 750 << 1334 << small;
        QTest::newRow("desktop window") << 1100 << 760 << small;
        QTest::newRow("widest first window") << 1200 << 800 << small;
        QTest::newRow("narrow") << 375 << 667 << small;
        QTest::newRow("wider than the copy")
            << 1250 << 800 << QStringLiteral("qrc:/assets/images/logo.png");
    }
    void layoutInLayoutUnits()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, logo);
        // A shown window hears of its new size from the platform, a little later.
        m_window->resize(width, height);
        QTRY_COMPARE(m_window->contentItem()->size(), QSizeF(width, height));
        m_page->setSize(m_window->size());
        const qreal unit = width / 750.0;

        auto* image = m_page->findChild<RoundedImage*>();
        QQuickItem* ring = spinner();
        QVERIFY(image && ring);
        QVERIFY(image->isReady());
        QCOMPARE(image->source(), QUrl(logo));
        QCOMPARE(image->width(), 180 * unit);
        QCOMPARE(image->height(), 180 * unit);
        QCOMPARE(image->radius(), 18 * unit);
        QCOMPARE(ring->width(), 48 * unit);
        QCOMPARE(ring->height(), 48 * unit);
        QCOMPARE(ring->property("strokeWidth").toReal(), 2.0);
        QCOMPARE(ring->property("color").value<QColor>(), QColor(0x00, 0x81, 0xFF));

        // The column places its children when it is polished for the next frame.
        const auto logoBox = [&] { return image->mapRectToScene(image->boundingRect()); };
        const auto ringBox = [&] { return ring->mapRectToScene(ring->boundingRect()); };
        QTRY_VERIFY(qAbs(ringBox().top() - logoBox().bottom() - 40 * unit) < 0.01);
        // Centred as one column (anchors snap to whole pixels).
        QVERIFY(qAbs(logoBox().center().x() - width / 2.0) <= 0.5);
        QVERIFY(qAbs(ringBox().center().x() - width / 2.0) <= 0.5);
        QVERIFY(qAbs((logoBox().top() + ringBox().bottom()) / 2 - height / 2.0) <= 0.5);
    }

    // Start-up work holds the GUI thread while the splash shows: its ring is a fixed arc that
    // only turns, so nothing of it waits on that thread to move on and then jumps. It stays
    // still for a moment first: a start that leaves the splash sooner draws no frame for it.
    void spinnerOnlyTurns()
    {
        QQuickItem* ring = spinner();
        QVERIFY(ring);
        QVERIFY(ring->property("steady").toBool());
        const int turnAfter = m_page->property("turnAfter").toInt();
        QVERIFY(turnAfter > 0);
        // Unless this machine took most of that moment to show the window.
        if (m_sinceMade.elapsed() < turnAfter / 2) {
            QVERIFY(!ring->property("running").toBool());
        }
        QTRY_VERIFY(ring->property("running").toBool());
        auto* arc = ring->findChild<QQuickItem*>(QStringLiteral("spinnerArc"));
        QVERIFY(arc);
        const qreal start = arc->property("startAngle").toReal();
        const qreal sweep = arc->property("sweepAngle").toReal();
        QVERIFY(sweep > 0 && sweep < 360);
        const QRect box = ring->mapRectToScene(ring->boundingRect()).toAlignedRect();
        const QImage first = m_window->grabWindow().copy(box);
        QTRY_VERIFY(m_window->grabWindow().copy(box) != first);
        QCOMPARE(arc->property("startAngle").toReal(), start);
        QCOMPARE(arc->property("sweepAngle").toReal(), sweep);
    }

    void logoIsDrawnWithRoundedCorners()
    {
        const QImage shot = m_window->grabWindow();
        QVERIFY(!shot.isNull());
        const qreal dpr = shot.devicePixelRatio();
        auto pixel = [&](qreal x, qreal y) { return shot.pixelColor(QPoint(x * dpr, y * dpr)); };

        auto* logo = m_page->findChild<RoundedImage*>();
        const QRectF box = logo->mapRectToScene(logo->boundingRect());
        QCOMPARE(pixel(5, 5), QColor(Qt::white));
        // The corner itself is cut away; inside the rounding the picture shows.
        QCOMPARE(pixel(box.left() + 1, box.top() + 1), QColor(Qt::white));
        QCOMPARE(pixel(box.right() - 2, box.bottom() - 2), QColor(Qt::white));
        const QColor inside = pixel(box.left() + 18, box.top() + 18);
        QVERIFY2(inside.blue() > 150 && inside.red() < 100, qPrintable(inside.name()));
    }
};

VT_TEST_MAIN(TestSplash)
#include "test_splash.moc"
