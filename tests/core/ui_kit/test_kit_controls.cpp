/*
 * Drives the UI kit's QML controls inside a real window and checks what a user would get from
 * them: size, colour, hover, clicks, tips and drawn pixels. Three QML pages, held as strings,
 * supply the scenes, and their root properties serve as switches that the C++ side sets and as
 * counters that it reads back. The tests that need a window build their own KitFixture, load a
 * page at a chosen width, find items by object name, then send mouse input or grab a picture. The
 * last test calls KitIcon directly and compares the images it returns, with no window.
 */
#include "core/ui/kit_icon.h"
#include "kit_fixture.h"
#include "test_main.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

using namespace vt;

namespace {

// The page for the highlight, buttons, retry view and overlay scale. Setting withAction to false
// turns both callbacks into null, which is how the "no action" rows are made. The highlight comes
// first in the column and covers x 0 to 200 and y 0 to 60; the hover test's pointer positions
// depend on that, so keep it on top.
const QByteArray kControls = R"(
import QtQuick
import Vantorell.Ui
Item {
    id: page
    property int presses: 0
    property int taps: 0
    property int retries: 0
    property bool busy: false
    property bool withAction: true
    property bool highlight: true

    Column {
        width: parent.width
        HoverHighlight {
            objectName: "highlight"
            hoverEnabled: page.highlight
            radius: 8
            Rectangle { width: 200; height: 60; color: "white" }
        }
        ZavixGreenButton {
            objectName: "green"
            width: parent.width
            text: "Send"
            busy: page.busy
            callback: page.withAction ? function() { page.presses++ } : null
        }
        ZavixAppBarAction {
            objectName: "barAction"
            label: "Publish"
            busy: page.busy
            callback: page.withAction ? function() { page.taps++ } : null
        }
        RetryView {
            objectName: "retry"
            width: parent.width
            message: "Failed to load"
            retryLabel: "Retry"
            onRetry: page.retries++
        }
        DesktopOverlayScale {
            objectName: "scale"
            width: parent.width
            height: 10
            Item { objectName: "scaled"; property real unit: Rpx.unit }
        }
    }
}
)";

// Three 48 px icons in a row at x 10, 70 and 130, with 12 px between them. The sample points in
// the drawing test are worked out from these positions, so moving an icon means moving its points
// too. The background must stay white, because white is what the test reads as "nothing drawn".
const QByteArray kIcons = R"(
import QtQuick
import Vantorell.Ui
Rectangle {
    color: "white"
    property alias tint: icon.color
    KitIcon {
        id: icon
        objectName: "icon"
        x: 10
        y: 10
        size: 48
        color: "#FF0000"
        name: "close"
    }
    KitIcon {
        objectName: "own"
        x: 70
        y: 10
        size: 48
        name: "close"
        color: "#0000FF"
        // A horizontal line across the top: the caller's path wins over the name.
        path: "M2 2 L22 2"
    }
    KitIcon { objectName: "unknown"; x: 130; y: 10; size: 48; name: "noSuchIcon" }
}
)";

// Two controls with tips; the page reaches the shared host through `host`.
const QByteArray kTips = R"(
import QtQuick
import Vantorell.Ui
Item {
    id: page
    readonly property QtObject host: HoverTipHost
    property string secondText: "Search"
    Rectangle {
        id: first
        objectName: "first"
        x: 100; y: 200; width: 60; height: 40
        HoverHandler { id: firstHover }
        HoverTip { target: first; text: "Refresh"; shown: firstHover.hovered }
    }
    Rectangle {
        id: second
        objectName: "second"
        x: 160; y: 200; width: 60; height: 40
        HoverHandler { id: secondHover }
        HoverTip { target: second; text: page.secondText; shown: secondHover.hovered }
    }
    Rectangle {
        id: corner
        objectName: "corner"
        width: 30; height: 30
        HoverHandler { id: cornerHover }
        HoverTip { target: corner; text: "Back to the list"; shown: cornerHover.hovered }
    }
}
)";

// The strongest colour in a square around a point of the window picture.
QColor strongest(const QImage& image, QPoint at)
{
    // Starting from white means that a square with nothing darker in it returns plain white, which
    // the callers compare against to prove a spot is empty.
    QColor best = Qt::white;
    // Covers 5 by 5 picture pixels, so a thin or slightly shifted line is still caught. The point
    // has to lie at least 2 pixels inside the image.
    for (int y = at.y() - 2; y <= at.y() + 2; ++y) {
        for (int x = at.x() - 2; x <= at.x() + 2; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() < best.lightness()) {
                best = c;
            }
        }
    }
    return best;
}

} // namespace

class TestKitControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test function, so the tests start without the
    // variable whatever the calling environment holds.
    void initTestCase() { qunsetenv("VANTORELL_UNDER_TEST"); }

    // Qt Test pairs a function with its _data twin by name and runs it once per row. The column
    // names here must match the names given to QFETCH, and the column types must match as well.
    void hoverHighlightShowsItsLayerOnlyWhenEnabled_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }
    void hoverHighlightShowsItsLayerOnlyWhenEnabled()
    {
        QFETCH(bool, enabled);
        KitFixture f;
        QVERIFY(f.load(kControls, 420));
        f.root->setProperty("highlight", enabled);
        QQuickItem* highlight = f.find(QStringLiteral("highlight"));
        QVERIFY(highlight);
        QCOMPARE(highlight->size(), QSizeF(200, 60));
        auto* layer = highlight->findChild<QQuickItem*>(QStringLiteral("hoverLayer"));
        QVERIFY(layer);
        // Parks the pointer well below the highlight first, so that a position left over from an
        // earlier row cannot count as hovering.
        QTest::mouseMove(f.window.get(), QPoint(300, 700));
        QTRY_VERIFY(!layer->isVisible());

        QTest::mouseMove(f.window.get(), QPoint(100, 30));
        QTRY_COMPARE(highlight->property("hovering").toBool(), enabled);
        QCOMPARE(layer->isVisible(), enabled);
        // The cursor is read from the window, since Qt Quick applies the cursor of the item under
        // the pointer there.
        QCOMPARE(f.window->cursor().shape(), enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);

        // Same height as before but 100 px past the right edge at 200, so only leaving sideways
        // can end the hover.
        QTest::mouseMove(f.window.get(), QPoint(300, 30));
        QTRY_VERIFY(!highlight->property("hovering").toBool());
        QVERIFY(!layer->isVisible());
    }

    // One popup for every tip, made only once a pointer rests (over the window's content, so
    // its making logs nothing); it follows the pointer from one control to the next, straight
    // across or through empty space.
    void hoverTipsShareOnePopup_data()
    {
        QTest::addColumn<bool>("straightAcross");
        QTest::newRow("through empty space") << false;
        QTest::newRow("straight across") << true;
    }
    void hoverTipsShareOnePopup()
    {
        QFETCH(bool, straightAcross);
        // Has to be set before the page loads: from here on a matching warning fails the test,
        // including one logged while the popup is being made.
        QTest::failOnWarning(
            QRegularExpression(QStringLiteral("not placed in the graphics scene")));
        KitFixture f;
        QVERIFY(f.load(kTips, 420));
        auto* host = f.root->property("host").value<QObject*>();
        QVERIFY(host);
        QQuickItem* first = f.find(QStringLiteral("first"));
        QQuickItem* second = f.find(QStringLiteral("second"));
        QVERIFY(first && second);
        const QPoint away(300, 600);
        auto centre = [](QQuickItem* item) {
            return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        };
        // Looks the popup up afresh on each call, because the host may hold none until the first
        // tip is due. tipShown therefore tests for null before it reads a property.
        auto popup = [host] { return host->property("popup").value<QObject*>(); };
        auto tipShown = [&](QQuickItem* over, const QString& text) {
            QObject* tip = popup();
            return tip && tip->property("visible").toBool()
                && tip->property("target").value<QQuickItem*>() == over
                && tip->property("text").toString() == text;
        };
        QTest::mouseMove(f.window.get(), away);

        // Started before the pointer moves, so the measured time can't come out shorter than the
        // real delay. The tip must be absent right after the move and take at least 450 ms to
        // appear.
        QElapsedTimer rested;
        rested.start();
        QTest::mouseMove(f.window.get(), centre(first));
        QVERIFY(!popup() || !popup()->property("visible").toBool());
        QTRY_VERIFY(tipShown(first, QStringLiteral("Refresh")));
        QVERIFY(rested.elapsed() >= 450);
        // Kept so that the second control's tip can be shown to reuse this very object.
        QObject* made = popup();
        // Centred above its control, as the attached tooltip sits, over the window's content.
        auto* shown = qobject_cast<QQuickItem*>(made);
        QVERIFY(shown);
        // Both boxes are mapped to scene coordinates so that they can be compared. The first
        // control spans x 100 to 160 and starts at y 200, so the tip must end above 200 with its
        // centre between 129 and 131.
        const QRectF tipBox = shown->mapRectToScene(shown->boundingRect());
        const QRectF control = first->mapRectToScene(first->boundingRect());
        QVERIFY(tipBox.bottom() < control.top());
        QVERIFY(qAbs(tipBox.center().x() - control.center().x()) <= 1);
        QCOMPARE(shown->parentItem(), f.window->contentItem());

        // The two controls touch at x 160, so without this detour the pointer passes from one to
        // the other with no gap. With it, the tip has to hide first and then come back for the
        // second control.
        if (!straightAcross) {
            QTest::mouseMove(f.window.get(), away);
            QTRY_VERIFY(!made->property("visible").toBool());
        }
        QTest::mouseMove(f.window.get(), centre(second));
        QTRY_VERIFY(tipShown(second, QStringLiteral("Search")));
        QCOMPARE(popup(), made);
        // Changes the text while the tip is up and compares at once, without waiting: the open
        // popup has to follow its control's text with no new hover.
        f.root->setProperty("secondText", QStringLiteral("Close"));
        QCOMPARE(made->property("text").toString(), QStringLiteral("Close"));

        QTest::mouseMove(f.window.get(), away);
        QTRY_VERIFY(!made->property("visible").toBool());

        // At the window's top left corner: below its control, 4 px inside the window's edge.
        QQuickItem* corner = f.find(QStringLiteral("corner"));
        QVERIFY(corner);
        QTest::mouseMove(f.window.get(), centre(corner));
        QTRY_VERIFY(tipShown(corner, QStringLiteral("Back to the list")));
        const QRectF cornerTip = shown->mapRectToScene(shown->boundingRect());
        // The corner control sits at y 0, so its height, 30, is also its bottom edge in the scene.
        QVERIFY(cornerTip.top() > corner->height());
        QCOMPARE(cornerTip.left(), 4.0);
    }

    void greenButtonPresses_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QColor>("colour");
        // The grey of the two other rows stands for both reasons a button can't be pressed: work
        // in progress and a null callback.
        QTest::newRow("ready") << false << true << 1 << QColor(0x07C160);
        QTest::newRow("busy with an action") << true << true << 0 << QColor(0x999999);
        QTest::newRow("no action") << false << false << 0 << QColor(0x999999);
    }
    void greenButtonPresses()
    {
        QFETCH(bool, busy);
        QFETCH(bool, withAction);
        QFETCH(int, presses);
        QFETCH(QColor, colour);
        KitFixture f;
        QVERIFY(f.load(kControls, 375));
        // Set after loading, so the button has to react to changed bindings and not just to its
        // starting values.
        f.root->setProperty("busy", busy);
        f.root->setProperty("withAction", withAction);
        QQuickItem* button = f.find(QStringLiteral("green"));
        QVERIFY(button);
        // Sizes are given for a page 750 units wide. At 375 px a unit is half a pixel, so 88 units
        // make 44 px.
        QCOMPARE(button->height(), 88 * 375 / 750.0);
        QCOMPARE(button->width(), 375.0);
        QCOMPARE(
            button->property("background").value<QQuickItem*>()->property("color").value<QColor>(),
            colour);
        // The click is sent in the disabled rows too, where the count must stay 0.
        f.click(button);
        QCOMPARE(f.root->property("presses").toInt(), presses);
        QCOMPARE(button->isEnabled(), !busy && withAction);
    }

    void appBarActionTapsOnlyWhenReady_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<int>("taps");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("ready") << false << true << 1 << QColor(0x07C160);
        QTest::newRow("busy") << true << true << 0 << QColor(0x999999);
        QTest::newRow("no action") << false << false << 0 << QColor(0x999999);
    }
    void appBarActionTapsOnlyWhenReady()
    {
        QFETCH(bool, busy);
        QFETCH(bool, withAction);
        QFETCH(int, taps);
        QFETCH(QColor, colour);
        KitFixture f;
        // At 750 px one unit is exactly one pixel, so the sizes below can be read as plain units.
        QVERIFY(f.load(kControls, 750));
        f.root->setProperty("busy", busy);
        f.root->setProperty("withAction", withAction);
        QQuickItem* action = f.find(QStringLiteral("barAction"));
        auto* pill = action->findChild<QQuickItem*>(QStringLiteral("appBarActionPill"));
        QVERIFY(pill);
        QCOMPARE(pill->height(), 64.0);
        // A lower bound only, as a longer label may widen the pill; the action itself must then
        // stay 24 wider than whatever the pill measures.
        QVERIFY(pill->width() >= 112.0);
        QCOMPARE(action->width(), pill->width() + 24);
        QCOMPARE(pill->property("color").value<QColor>(), colour);
        f.click(pill);
        QCOMPARE(f.root->property("taps").toInt(), taps);
    }

    void retryViewCallsBack()
    {
        KitFixture f;
        QVERIFY(f.load(kControls, 420));
        QQuickItem* retry = f.find(QStringLiteral("retry"));
        auto* button = retry->findChild<QQuickItem*>(QStringLiteral("retryButton"));
        QVERIFY(button);
        // The click must reach the view's retry signal, whose handler on the page raises the
        // counter exactly once.
        f.click(button);
        QCOMPARE(f.root->property("retries").toInt(), 1);
    }

    void overlayScaleNarrowsTheUnitOnTheDesktop_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<double>("unit");
        // With desktop features on, the width behind the unit stops at 500: a 1600 px window gives
        // 500 / 750, about 0.67, while 420 px stays below the limit and gives 0.56. Without them
        // 1600 px gives about 2.13.
        QTest::newRow("desktop 1600") << 1600 << true << 500 / 750.0;
        QTest::newRow("desktop 500") << 500 << true << 500 / 750.0;
        QTest::newRow("desktop 420") << 420 << true << 420 / 750.0;
        QTest::newRow("no desktop features, 1600") << 1600 << false << 1600 / 750.0;
    }
    void overlayScaleNarrowsTheUnitOnTheDesktop()
    {
        QFETCH(int, windowWidth);
        QFETCH(bool, desktop);
        QFETCH(double, unit);
        KitFixture f(desktop);
        QVERIFY(f.load(kControls, windowWidth));
        QQuickItem* scaled = f.find(QStringLiteral("scaled"));
        QVERIFY(scaled);
        QCOMPARE(scaled->property("unit").toReal(), unit);
        // The content keeps its place.
        QCOMPARE(scaled->mapToScene(QPointF(0, 0)).x(), 0.0);
        // Turning desktop features off or on follows at once.
        f.container->get<DesktopFlags>().setFeatures(!desktop);
        // Up to 500 px the unit is the same with or without desktop features, so only the wider
        // rows can show the switch. There the expected values swap: the desktop row goes from 0.67
        // to 2.13 and the other row the opposite way.
        if (windowWidth > 500) {
            QCOMPARE(
                scaled->property("unit").toReal(), desktop ? windowWidth / 750.0 : 500 / 750.0);
        }
    }

    // Icons are drawn through the window's real scene graph: a named icon in its colour, a
    // caller's path over the name, nothing for an unknown name, and a colour change redrawn.
    void kitIconsDrawTheirPathInTheirColour()
    {
        KitFixture f;
        QVERIFY(f.load(kIcons, 420, 120));
        QQuickItem* icon = f.find(QStringLiteral("icon"));
        QVERIFY(icon);
        QCOMPARE(icon->width(), 48.0);
        QImage shot = f.window->grabWindow();
        // The grabbed picture is in device pixels while the page uses logical ones. At a ratio of
        // 2 the point (34, 34) is found at (68, 68).
        const qreal ratio = shot.devicePixelRatio();
        const auto at
            = [ratio](qreal x, qreal y) { return QPoint(qRound(x * ratio), qRound(y * ratio)); };
        // The cross of "close" passes through the middle; the corners stay empty.
        QColor middle = strongest(shot, at(34, 34));
        // Limits instead of an exact match leave room for softened edges, yet still tell red from
        // the other icons' colours.
        QVERIFY2(middle.red() > 200 && middle.green() < 60 && middle.blue() < 60,
            qPrintable(middle.name()));
        QCOMPARE(strongest(shot, at(14, 54)), QColor(Qt::white));
        // The own path: drawn along the top, not the named cross.
        const QColor top = strongest(shot, at(94, 14));
        QVERIFY2(top.blue() > 200 && top.red() < 60, qPrintable(top.name()));
        QCOMPARE(strongest(shot, at(94, 34)), QColor(Qt::white));
        // The unknown name draws nothing at all.
        for (const QPoint p : { at(154, 34), at(140, 20), at(168, 48) }) {
            QCOMPARE(strongest(shot, p), QColor(Qt::white));
        }

        f.root->setProperty("tint", QColor(0, 128, 0));
        // A fresh grab is needed, since the earlier image is a copy and doesn't follow the new
        // colour.
        shot = f.window->grabWindow();
        middle = strongest(shot, at(34, 34));
        QVERIFY2(middle.green() > 100 && middle.red() < 60, qPrintable(middle.name()));
    }

    // One picture per path, size, colour and stroke: asking again gives the same pixels, and a
    // translucent colour keeps its alpha (drawn once, not stroke over stroke).
    void kitIconPicturesAreSharedAndKeepTheColour()
    {
        const QString cross = KitIcon::namedPath(QStringLiteral("close"));
        QVERIFY(!cross.isEmpty());
        QVERIFY(KitIcon::namedPath(QStringLiteral("noSuchIcon")).isEmpty());
        const QImage a = KitIcon::picture(cross, QSize(48, 48), QColor(255, 0, 0, 128), 2);
        const QImage b = KitIcon::picture(cross, QSize(48, 48), QColor(255, 0, 0, 128), 2);
        QCOMPARE(a.size(), QSize(48, 48));
        // Compares addresses, not contents: equal pointers mean that both images share one block
        // of pixels, so the second call painted nothing new.
        QVERIFY(a.constBits() == b.constBits());
        int maxAlpha = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                maxAlpha = std::max(maxAlpha, qAlpha(a.pixel(x, y)));
            }
        }
        // The colour's alpha is 128, with 2 of slack for rounding. If the two strokes were laid
        // over each other, their crossing would reach about 192 and fail here.
        QVERIFY2(maxAlpha >= 126 && maxAlpha <= 130, qPrintable(QString::number(maxAlpha)));
        // Only the stroke differs from the first call, so an equal picture would mean that the
        // stroke was left out when looking up a shared one.
        const QImage wider = KitIcon::picture(cross, QSize(48, 48), QColor(255, 0, 0, 128), 4);
        QVERIFY(wider != a);
    }
};

// The moc include after this line has to stay: the class uses Q_OBJECT in a .cpp file, and the
// generated code needs the class definition above it.
VT_TEST_MAIN(TestKitControls)
#include "test_kit_controls.moc"
