/*
 * Tests the QML kit from C++: layout units, translations, theme values and the picture item. Each
 * test compiles a small piece of QML text, lets its bindings publish results as properties, then
 * changes the window, the item tree or the language and reads the properties back. The container,
 * engine and window are shared members, built anew by init() and taken down by cleanup() around
 * each test function and data row. QML roots belong to the test that made them, so they are gone
 * before the engine is. Functions ending in _data supply the rows for the test of the same name.
 */
#include "composition/services/services.h"
#include "core/i18n/app_i18n.h"
#include "core/ui/app_size_context.h"
#include "core/ui/painted_row.h"
#include "core/ui/rounded_image.h"
#include "core/ui/rpx.h"
#include "core/util/service_container.h"
#include "test_main.h"

#include <QFile>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

using namespace vt;

namespace {

// A window 375 wide with an item tree: a probe measured against the window, and a probe
// inside a 500-wide frame that marks itself as a layout scope.
const QByteArray kLayout = R"(
import QtQuick
import Vantorell.Ui

Item {
    id: root
    anchors.fill: parent
    property bool frameIsScope: true
    property real windowProbe: 100 * Rpx.unit
    property real framedProbe: framed.probe
    property real barHeight: Rpx.customBarHeight
    property real insets: Rpx.statusBarHeight + Rpx.bottomSafeHeight

    Item {
        id: frame
        objectName: "frame"
        width: 500
        Rpx.scope: root.frameIsScope

        Item {
            id: framed
            objectName: "framed"
            property real probe: 100 * Rpx.unit
        }
    }
}
)";

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in order of declaration.
// init() and cleanup() wrap each of them, once per data row.
class TestUiKit : public QObject {
    Q_OBJECT

    std::unique_ptr<ServiceContainer> m_container;
    // The engine is attached to the container and the window shows items made by the engine, so
    // each member depends on the ones above it. Declaration order gives the matching order of
    // destruction, should cleanup() not have run.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    // Builds an object from QML text and puts it in the window. The caller owns the result:
    // setParentItem() sets only the visual parent, which does not delete its children. Bindings
    // are first evaluated outside the window and again when the item is placed. An object that is
    // no item is returned unplaced; on a QML error the result is null, and the logged warning
    // fails the test by itself because of init().
    QObject* create(const QByteArray& qml)
    {
        QQmlComponent component(m_engine.get());
        // The URL is the base for relative references and the name shown in error messages; the
        // source is the text passed in.
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Probe.qml")));
        QObject* object = component.create();
        if (!object) {
            qWarning() << component.errorString();
            return nullptr;
        }
        if (auto* item = qobject_cast<QQuickItem*>(object)) {
            item->setParentItem(m_window->contentItem());
        }
        return object;
    }

private Q_SLOTS:
    // Runs before each test function, which matters for the warning rule too: it holds for a
    // single test function and has to be set again for the next.
    void init()
    {
        // A warning while loading kit QML is a fault of the kit.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_container = std::make_unique<ServiceContainer>();
        vt::registerServices(*m_container);
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Attached before any component is created, so that QML such as I18n.t() works on the same
        // service objects the test gets from m_container.
        m_container->attachTo(m_engine.get());
        m_window = std::make_unique<QQuickWindow>();
        // The starting width for the tests: a unit is the width over 750, here 0.5, so 100 units
        // are 50 pixels.
        m_window->resize(375, 600);
    }

    // Takes things down in the reverse of the order in init(): the window first, then the engine,
    // and the container last, since the engine was attached to it.
    void cleanup()
    {
        m_window.reset();
        m_engine.reset();
        m_container.reset();
    }

    void unitFollowsTheWindow_data()
    {
        // rpx100 is what 100 units come to at that width: 1500 / 750 * 100 = 200. The unit grows
        // in proportion, with no upper limit at these widths.
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("rpx100");
        QTest::newRow("375 wide") << 375 << 50.0;
        QTest::newRow("1500 wide") << 1500 << 200.0;
        QTest::newRow("750 wide") << 750 << 100.0;
    }
    void unitFollowsTheWindow()
    {
        QFETCH(int, width);
        QFETCH(double, rpx100);
        std::unique_ptr<QObject> root(create(kLayout));
        QVERIFY(root);
        // Read once at the initial width, so that the comparison after the resize shows the
        // binding following the window and not just a right first value.
        QCOMPARE(root->property("windowProbe").toReal(), 50.0);
        m_window->resize(width, 600);
        QCOMPARE(root->property("windowProbe").toReal(), rpx100);
        // The custom bar is 100 units high, so it has the same expected value as the probe.
        QCOMPARE(root->property("barHeight").toReal(), rpx100);
        QCOMPARE(root->property("insets").toReal(), 0.0);
        // The C++ call must agree with what QML bindings get from Rpx.unit for the same item.
        QCOMPARE(Rpx::of(qobject_cast<QQuickItem*>(root.get()), 100), rpx100);
    }

    // The unit comes from the closest ancestor marked as a scope, or from the window if there is
    // none. The test changes each input in turn, the scope's width, its mark and the item's
    // parent, and expects the existing binding to follow without being set up again.
    void nearestScopeWins()
    {
        std::unique_ptr<QObject> root(create(kLayout));
        QVERIFY(root);
        auto* frame = root->findChild<QQuickItem*>(QStringLiteral("frame"));
        auto* framed = root->findChild<QQuickItem*>(QStringLiteral("framed"));
        QVERIFY(frame && framed);

        // 500 / 750 * 100, whatever the window.
        QCOMPARE(root->property("framedProbe").toReal(), 500.0 / 750 * 100);
        // Doubling the window would double a window-based probe from 50 to 100; the framed one
        // stays at 66.67. The window keeps this width from here on, which is why the later
        // fallbacks expect 200.
        m_window->resize(1500, 600);
        QCOMPARE(root->property("framedProbe").toReal(), 500.0 / 750 * 100);

        // The frame narrows.
        frame->setWidth(420);
        // 420 / 750 * 100 = 56.
        QCOMPARE(root->property("framedProbe").toReal(), 420.0 / 750 * 100);

        // The frame stops being a scope: back to the window.
        root->setProperty("frameIsScope", false);
        QCOMPARE(root->property("framedProbe").toReal(), 200.0);
        root->setProperty("frameIsScope", true);
        QCOMPARE(root->property("framedProbe").toReal(), 420.0 / 750 * 100);

        // Moved out of the frame: measured against the window again.
        framed->setParentItem(qobject_cast<QQuickItem*>(root.get()));
        QCOMPARE(root->property("framedProbe").toReal(), 200.0);
    }

    void itemOutsideAWindowHasNoUnitUntilPlaced()
    {
        QQuickItem item;
        // The window has not been shown in this test, so there is nothing to measure against and
        // the answer is 0. Once the item is placed the window counts even while hidden: 100 * 375
        // / 750 = 50.
        QCOMPARE(Rpx::of(&item, 100), 0.0);
        item.setParentItem(m_window->contentItem());
        QCOMPARE(Rpx::of(&item, 100), 50.0);
    }

    // Pages are made before they are placed. While a window shows, an item made outside any
    // window measures against it, so placing it there changes nothing and it lays itself out
    // once; placed in a scope of another width, it follows the scope.
    void itemMadeOutsideMeasuresAgainstTheShownWindow()
    {
        // Has to come before the item is made: with no window showing, an unplaced item would have
        // no unit to start from.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Built by hand because create() would place the item in the window at once, and the state
        // before placing is what is tested here.
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nimport Vantorell.Ui\n"
                          "Item { property real probe: 100 * Rpx.unit; property int changes: 0\n"
                          " onProbeChanged: changes++ }",
            QUrl(QStringLiteral("qrc:/test/Outside.qml")));
        std::unique_ptr<QObject> made(component.create());
        QVERIFY(made);
        auto* item = qobject_cast<QQuickItem*>(made.get());
        QCOMPARE(item->property("probe").toReal(), 50.0);
        // Creation itself may already have counted some changes, so only the difference after
        // placing is meaningful.
        const int changes = item->property("changes").toInt();
        item->setParentItem(m_window->contentItem());
        QCOMPARE(item->property("probe").toReal(), 50.0);
        QCOMPARE(item->property("changes").toInt(), changes);

        // A second tree in the same window supplies the 500-wide scope. The item moves into it
        // visually but is still owned by made.
        std::unique_ptr<QObject> root(create(kLayout));
        QVERIFY(root);
        auto* frame = root->findChild<QQuickItem*>(QStringLiteral("frame"));
        QVERIFY(frame);
        item->setParentItem(frame);
        QCOMPARE(item->property("probe").toReal(), 500.0 / 750 * 100);
    }

    void translationsRebindOnLanguageChange()
    {
        // This is the object behind I18n in the QML below. loadNow() has finished loading when it
        // returns, so the values are compared straight after each call without waiting.
        auto& i18n = m_container->get<AppI18n>();
        i18n.loadNow(QStringLiteral("zh-Hans"));
        std::unique_ptr<QObject> root(create(R"(
import QtQuick
import Vantorell.Ui
Item {
    property string plain: I18n.t("common.ok")
    property string withParams: I18n.t("time.minAgo", { min: 5 })
    property string missing: I18n.t("no.such.key")
})"));
        QVERIFY(root);
        QCOMPARE(root->property("plain").toString(), QStringLiteral("确定"));
        QCOMPARE(root->property("withParams").toString(), QStringLiteral("5分钟前"));
        // A key with no translation comes back as the key itself, so a gap shows up on screen and
        // not as an empty text.
        QCOMPARE(root->property("missing").toString(), QStringLiteral("no.such.key"));

        // The object is kept and only the language changes, so the new texts can only come from
        // the bindings being evaluated again.
        i18n.loadNow(QStringLiteral("fr"));
        QCOMPARE(root->property("plain").toString(), QStringLiteral("OK"));
        QCOMPARE(root->property("withParams").toString(), QStringLiteral("il y a 5 min"));
    }

    void themeAndSpinnerLoad()
    {
        // The spinner has no property to compare; it passes by being created without a warning,
        // since init() turns any warning into a failure.
        std::unique_ptr<QObject> root(create(R"(
import QtQuick
import Vantorell.Ui
Item {
    property color primary: Theme.primary
    property color overlay: Theme.hoverOverlay
    CircularSpinner { width: 48; height: 48 }
})"));
        QVERIFY(root);
        QCOMPARE(root->property("primary").value<QColor>(), QColor(0x03, 0x89, 0xFB));
        // The value is read as ARGB: alpha 0x14, or 20 of 255, over black. fromRgba() keeps that
        // alpha, while the QColor constructor taking a QRgb would make the colour opaque.
        QCOMPARE(root->property("overlay").value<QColor>(), QColor::fromRgba(0x14000000));
    }

    // A size of the phone scale takes its step of the desktop scale on the desktop, and its
    // design units times the unit elsewhere.
    void typeSizeMapsTheScales_data()
    {
        // The rpx column holds the name of a Theme property, which the test pastes into its QML.
        // Several phone sizes share a desktop step, for example item, large and dialog at 16, so
        // the mapping cannot be turned round.
        QTest::addColumn<QString>("rpx");
        QTest::addColumn<double>("desktop");
        QTest::newRow("tiny") << "rpxFontSizeTiny" << 12.0;
        QTest::newRow("caption") << "rpxFontSizeCaption" << 12.0;
        QTest::newRow("small") << "rpxFontSizeSmall" << 13.0;
        QTest::newRow("footnote") << "rpxFontSizeFootnote" << 13.0;
        QTest::newRow("body") << "rpxFontSizeBody" << 14.0;
        QTest::newRow("subhead") << "rpxFontSizeSubhead" << 15.0;
        QTest::newRow("item") << "rpxFontSizeItem" << 16.0;
        QTest::newRow("large") << "rpxFontSizeLarge" << 16.0;
        QTest::newRow("dialog") << "rpxFontSizeDialog" << 16.0;
        QTest::newRow("title") << "rpxFontSizeTitle" << 17.0;
        QTest::newRow("headline") << "rpxFontSizeHeadline" << 20.0;
        QTest::newRow("display") << "rpxFontSizeDisplay" << 20.0;
    }
    void typeSizeMapsTheScales()
    {
        QFETCH(QString, rpx);
        QFETCH(double, desktop);
        // The unit is passed as an argument: 0.56 is that of a 420-wide layout (420 / 750) and
        // differs from this window's 0.5, so a result using the window's unit would be noticed.
        // The last argument chooses between the desktop scale and the phone scale.
        const QByteArray qml = QByteArrayLiteral("import QtQuick\nimport Vantorell.Ui\nItem {\n")
            + "    property real units: Theme." + rpx.toLatin1() + "\n"
            + "    property real onDesktop: Theme.typeSize(Theme." + rpx.toLatin1()
            + ", 0.56, true)\n" + "    property real onPhone: Theme.typeSize(Theme."
            + rpx.toLatin1() + ", 0.56, false)\n}";
        std::unique_ptr<QObject> root(create(qml));
        QVERIFY(root);
        QCOMPARE(root->property("onDesktop").toDouble(), desktop);
        QCOMPARE(root->property("onPhone").toDouble(), root->property("units").toDouble() * 0.56);
        // The painted rows' copy of the scale maps alike.
        QCOMPARE(RowPalette::of(qmlEngine(root.get()))
                     .desktopFontSize(root->property("units").toDouble()),
            desktop);
    }

    void coverCropsTheMiddle_data()
    {
        // The source is the largest centred part of the image with the proportions of the target,
        // in image pixels. Filling the target with it leaves no gaps and does not distort the
        // picture.
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QSizeF>("target");
        QTest::addColumn<QRectF>("source");
        QTest::newRow("square into square")
            << QSizeF(512, 512) << QSizeF(90, 90) << QRectF(0, 0, 512, 512);
        // The target is twice as wide as high, so the full width of 512 is used with half the
        // height, 256, and (512 - 256) / 2 = 128 is cut off at the top.
        QTest::newRow("square into wide")
            << QSizeF(512, 512) << QSizeF(100, 50) << QRectF(0, 128, 512, 256);
        QTest::newRow("wide into square")
            << QSizeF(400, 200) << QSizeF(50, 50) << QRectF(100, 0, 200, 200);
        // A target without width has no proportions to crop to; the answer is an empty rectangle.
        QTest::newRow("empty target") << QSizeF(400, 200) << QSizeF(0, 50) << QRectF();
    }
    void coverCropsTheMiddle()
    {
        QFETCH(QSizeF, image);
        QFETCH(QSizeF, target);
        QFETCH(QRectF, source);
        QCOMPARE(RoundedImage::coverSource(image, target), source);
    }

    // A picture is kept only at the size shown: a new size reads the file again, and after
    // the file went away the picture shown so far is drawn at the new size.
    void roundedImageDrawsEverySize()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("halves.png"));
        QImage halves(200, 100, QImage::Format_RGB32);
        halves.fill(Qt::blue);
        {
            // The painter lives in a block of its own so that it has finished with the image
            // before the image is saved.
            QPainter painter(&halves);
            painter.fillRect(0, 0, 100, 100, Qt::red);
        }
        QVERIFY(halves.save(path));
        // The item has the picture's proportions of 2 to 1, so at first nothing is cropped and the
        // colours meet at x = 40.
        const QByteArray qml
            = QStringLiteral("import QtQuick\nimport Vantorell.Ui\n"
                             "RoundedImage { width: 80; height: 40; source: \"%1\" }")
                  .arg(QUrl::fromLocalFile(path).toString())
                  .toUtf8();
        std::unique_ptr<QObject> root(create(qml));
        auto* picture = qobject_cast<RoundedImage*>(root.get());
        // Ready as soon as create() returns, with no waiting for a load to finish.
        QVERIFY(picture && picture->isReady());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Takes a new screenshot on each call. Coordinates are in window units and are scaled by
        // the device pixel ratio, as the grabbed image is in physical pixels.
        const auto at = [&](int x, int y) {
            const QImage shot = m_window->grabWindow();
            const qreal dpr = shot.devicePixelRatio();
            return shot.pixelColor(QPoint(qRound(x * dpr), qRound(y * dpr)));
        };
        const QColor red(Qt::red);
        const QColor blue(Qt::blue);
        // Retried because the first frames may not show the picture yet. Once one half is there
        // the other must be too, so the second check does not wait.
        QTRY_COMPARE(at(10, 20), red);
        QCOMPARE(at(70, 20), blue);
        // Square: the middle of the picture, half red and half blue.
        picture->setSize(QSizeF(40, 40));
        QTRY_COMPARE(at(35, 20), blue);
        QCOMPARE(at(5, 20), red);
        QVERIFY(QFile::remove(path));
        // With the file gone a new read cannot succeed. The colours now meet at x = 30, and x = 55
        // lay outside the item before, so blue there proves the old picture was stretched to the
        // new size.
        picture->setSize(QSizeF(60, 60));
        QTRY_COMPARE(at(55, 30), blue);
        QCOMPARE(at(5, 30), red);
        QVERIFY(picture->isReady());
    }

    // While decoding is shared, an item showing a file another item decoded gets that picture
    // (the file is gone by then); with the last holder gone nothing of it is kept.
    void sharedDecodingHandsThePictureOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logo.png"));
        QImage green(40, 40, QImage::Format_RGB32);
        green.fill(Qt::green);
        QVERIFY(green.save(path));
        const QByteArray qml
            = QStringLiteral("import QtQuick\nimport Vantorell.Ui\n"
                             "RoundedImage { width: 40; height: 40; source: \"%1\" }")
                  .arg(QUrl::fromLocalFile(path).toString())
                  .toUtf8();
        // A null object or one of another type counts as not ready, since qobject_cast gives null
        // for both.
        const auto ready = [](const std::unique_ptr<QObject>& item) {
            auto* picture = qobject_cast<RoundedImage*>(item.get());
            return picture && picture->isReady();
        };
        QVERIFY(!RoundedImage::decodingShared());
        std::unique_ptr<QObject> first;
        std::unique_ptr<QObject> second;
        {
            // Sharing lasts as long as at least one of these objects lives. The two are nested to
            // show that the inner one's end does not stop it.
            RoundedImage::SharedDecoding outer;
            {
                RoundedImage::SharedDecoding inner;
                first.reset(create(qml));
                QVERIFY(ready(first));
            }
            // Shared until the last holder goes.
            QVERIFY(RoundedImage::decodingShared());
            // From here the second item can get the picture only from the first one's decoding.
            QVERIFY(QFile::remove(path));
            second.reset(create(qml));
            QVERIFY(ready(second));
        }
        // Both items still show the picture at this point, but that does not keep it available to
        // a new item.
        QVERIFY(!RoundedImage::decodingShared());
        // Must be announced before the item is made. It exempts this one warning from the rule in
        // init(), and the test also fails if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"图片读取失败"_qs));
        const std::unique_ptr<QObject> third(create(qml));
        QVERIFY(third);
        QVERIFY(!ready(third));
    }

    // A .png is read as one without asking the other formats; a misnamed picture or another
    // format is still recognised by its content, and what does not decode stays empty.
    void readImageByNameOrContent_data()
    {
        // The format column also chooses what is put on disk: a format name writes a picture in
        // it, an empty value writes plain text, and "none" writes nothing.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("png named png") << "a.png" << QByteArray("png") << true;
        QTest::newRow("png in capitals") << "a.PNG" << QByteArray("png") << true;
        QTest::newRow("jpeg named png") << "b.png" << QByteArray("jpg") << true;
        QTest::newRow("png named jpg") << "c.jpg" << QByteArray("png") << true;
        QTest::newRow("bmp without suffix") << "d" << QByteArray("bmp") << true;
        QTest::newRow("not a picture") << "e.png" << QByteArray() << false;
        QTest::newRow("missing") << "f.png" << QByteArray("none") << false;
    }
    void readImageByNameOrContent()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(bool, decodes);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QImage green(12, 8, QImage::Format_RGB32);
        green.fill(Qt::green);
        if (format.isEmpty()) {
            // The file object ends with this branch, which flushes and closes it, so the text is
            // on disk before readImage() opens the path.
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a picture at all");
        } else if (format != "none") {
            // The format is given explicitly; otherwise save() would go by the suffix and the
            // misnamed rows would not be misnamed.
            QVERIFY(green.save(path, format.constData()));
        }
        const QImage read = RoundedImage::readImage(path);
        QCOMPARE(!read.isNull(), decodes);
        if (decodes) {
            QCOMPARE(read.size(), QSize(12, 8));
            // JPEG is lossy, so red and blue need not come back as exactly 0; the green channel is
            // enough to recognise the picture.
            QCOMPARE(read.pixelColor(3, 3).green(), 255);
        }
    }
};

// The class is declared in a source file, so its generated meta-object code has to be included
// after it, as the next line does.
VT_TEST_MAIN(TestUiKit)
#include "test_ui_kit.moc"
