/*
 * Tests the dialog service through real clicks and keys: confirmations, alerts, prompts, sheets,
 * menus and popovers. A typical test loads a page, starts a dialog, which returns a task at once,
 * waits for the popup to open, acts on it as a user would and takes the answer with settle().
 * Window width and the desktop features decide which form a dialog takes, so many tests run as
 * tables over both. In each test the fixture is declared first, so tasks and components are gone
 * before the engine they use.
 */
#include "await.h"
#include "kit_fixture.h"
#include "test_main.h"
#include "waits.h"

#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

using namespace vt;

namespace {

// In the 800-high window lowAnchor ends at 770 and leaves only 30 pixels below it, which forces
// menus to open upwards. rightAnchor spans 1200 to 1236, so it lies in the right half of a
// 1280-wide window.
const QByteArray kPage = R"(
import QtQuick
Rectangle {
    color: "#EDEDED"
    Item { objectName: "anchor"; x: 40; y: 100; width: 120; height: 30 }
    Item { objectName: "lowAnchor"; x: 300; y: 740; width: 80; height: 30 }
    Item { objectName: "rightAnchor"; x: 1200; y: 100; width: 36; height: 36 }
}
)";

// A sheet's content with a desktop form of its own: it answers which form it was made in.
const QByteArray kFormContent = R"(
import QtQuick
Rectangle {
    id: content
    signal done(var result)
    property bool desktop: false
    implicitWidth: 240
    implicitHeight: 160
    color: "transparent"
    MouseArea {
        objectName: "formChoice"
        anchors.centerIn: parent
        width: 100; height: 40
        onClicked: content.done(content.desktop ? "desktop" : "phone")
    }
}
)";

// The first action has a tap function as well as a result, the second only a result. Without
// withActions the box has no actions at all.
const QByteArray kOwnDialog = R"(
import QtQuick
import Vantorell.Ui
ZavixDialogBox {
    id: box
    property int taps: 0
    property bool withActions: true
    ZavixDialogText { text: "Own dialog" }
    actions: withActions ? [first, second] : []
    ZavixDialogAction { id: first; label: "Tap"; result: 7; tap: function() { box.taps++ } }
    ZavixDialogAction { id: second; label: "Close"; result: 9 }
}
)";

// Publishes the unit it was laid out with, so a test can tell which width it was measured against.
// The click answers with label, which shows that initial properties reached the content.
const QByteArray kSheetContent = R"(
import QtQuick
import Vantorell.Ui
Rectangle {
    id: content
    signal done(var result)
    property string label: "sheet"
    readonly property real unit: Rpx.unit
    implicitHeight: 300
    color: "transparent"
    MouseArea {
        objectName: "sheetChoice"
        anchors.centerIn: parent
        width: 100; height: 40
        onClicked: content.done(content.label)
    }
}
)";

// The task's answer once it is ready; a dialog that never closes fails the test instead of
// hanging it.
template <typename T> T settle(QCoro::Task<T>& task)
{
    // Waiting runs the event loop, without which the dialog could neither close nor deliver its
    // answer. On a timeout qFatal() ends the whole test program, not just this test.
    if (!QTest::qWaitFor([&] { return task.isReady(); }, 3000)) {
        qFatal("the dialog did not close");
    }
    // The task is moved from here, so settle() can be called once per task.
    return test::await(std::move(task));
}

} // namespace

class TestDialogKit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first fixture exists, so none of the tests sees the variable.
    void initTestCase() { qunsetenv("VANTORELL_UNDER_TEST"); }

    void confirmAnswersTrueOnlyForConfirm_data()
    {
        // The four ways to end a confirmation; dismissing it counts as a refusal, just like the
        // cancel button.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("expected");
        QTest::newRow("confirm") << "confirm" << true;
        QTest::newRow("cancel") << "cancel" << false;
        QTest::newRow("tap outside") << "outside" << false;
        QTest::newRow("escape") << "escape" << false;
    }
    void confirmAnswersTrueOnlyForConfirm()
    {
        QFETCH(QString, how);
        QFETCH(bool, expected);
        KitFixture f;
        QVERIFY(f.load(kPage, 420));
        auto task = f.dialogs().showZavixConfirm(f.root, QStringLiteral("Delete this chat?"));
        QTRY_VERIFY(f.popupOpen());

        // Actions are numbered in the order they are shown: 0 refuses and 1 confirms.
        QQuickItem* cancel = f.find(QStringLiteral("zavixDialogAction0"));
        QQuickItem* confirm = f.find(QStringLiteral("zavixDialogAction1"));
        QVERIFY(cancel && confirm);
        // The translations of "common.cancel" and "common.ok", in their tones.
        QQmlListReference actions(f.dialogs().currentPopup(), "actions");
        QCOMPARE(actions.at(0)->property("label").toString(), u"Cancel");
        QCOMPARE(actions.at(1)->property("label").toString(), u"OK");
        if (how == u"confirm") {
            f.click(confirm);
        } else if (how == u"cancel") {
            f.click(cancel);
        } else if (how == u"outside") {
            // At 420 wide the panel is 600 units, or 336 pixels, and starts at x = 42, so this
            // point lies outside it.
            f.clickAt(QPoint(5, 5));
        } else {
            QTest::keyClick(f.window.get(), Qt::Key_Escape);
        }
        QCOMPARE(settle(task), expected);
        // The answer may be ready before the popup is gone, so this is retried.
        QTRY_VERIFY(!f.dialogs().currentPopup());
    }

    void confirmLabelsAndDangerTone()
    {
        KitFixture f;
        QVERIFY(f.load(kPage, 420));
        // The options are the label that refuses, the label that confirms and the danger flag. As
        // the colours below show, the flag leaves the refusing action in its dark tone and turns
        // only the confirming one red.
        auto task = f.dialogs().showZavixConfirm(f.root, QStringLiteral("Leave?"),
            { QStringLiteral("Stay"), QStringLiteral("Leave"), true });
        QTRY_VERIFY(f.popupOpen());
        QObject* popup = f.dialogs().currentPopup();
        QQmlListReference actions(popup, "actions");
        QCOMPARE(actions.count(), 2);
        QCOMPARE(actions.at(0)->property("label").toString(), u"Stay");
        QCOMPARE(actions.at(1)->property("label").toString(), u"Leave");
        QCOMPARE(actions.at(0)->property("color").value<QColor>(), QColor(0x1A1A1A));
        QCOMPARE(actions.at(1)->property("color").value<QColor>(), QColor(0xE54D42));
        f.click(f.find(QStringLiteral("zavixDialogAction1")));
        QVERIFY(settle(task));
    }

    void alertClosesOnOk()
    {
        KitFixture f;
        QVERIFY(f.load(kPage, 420));
        auto task = f.dialogs().showZavixAlert(f.root, QStringLiteral("Saved"));
        QTRY_VERIFY(f.popupOpen());
        // An alert has a single action, so there is no second one to find.
        QVERIFY(!f.find(QStringLiteral("zavixDialogAction1")));
        f.click(f.find(QStringLiteral("zavixDialogAction0")));
        settle(task);
        QTRY_VERIFY(!f.dialogs().currentPopup());
    }

    void boxWithoutActionsHasNoDividerOrRow()
    {
        KitFixture f;
        QVERIFY(f.load(kPage, 420));
        auto own = f.component(kOwnDialog);
        // withActions is handed over as an initial property, overriding the default in the QML
        // text.
        auto task = f.dialogs().showDialog(
            f.root, own.get(), { { QStringLiteral("withActions"), false } });
        QTRY_VERIFY(f.popupOpen());
        QQuickItem* panel = f.find(QStringLiteral("zavixDialogBox"));
        QVERIFY(panel);
        QVERIFY(!f.find(QStringLiteral("zavixDialogDivider")));
        QVERIFY(!f.find(QStringLiteral("zavixDialogActions")));
        // The panel is exactly as high as its text.
        QQuickItem* label = f.find(QStringLiteral("zavixDialogTextLabel"));
        const qreal unit = 420.0 / 750;
        // The box adds 124 units around its text, 124 * 0.56 = 69.44 pixels here. A leftover
        // divider or empty action row would make the panel higher.
        QCOMPARE(panel->height(), label->height() + 124 * unit);

        f.clickAt(QPoint(5, 5));
        // Closing without an action answers an invalid QVariant, which cannot be confused with any
        // result an action carries.
        QVERIFY(!settle(task).isValid());
    }

    void actionWithCallbackRunsItAndStaysOpen()
    {
        KitFixture f;
        QVERIFY(f.load(kPage, 420));
        auto own = f.component(kOwnDialog);
        auto task = f.dialogs().showDialog(f.root, own.get());
        QTRY_VERIFY(f.popupOpen());
        QObject* popup = f.dialogs().currentPopup();
        QVERIFY(f.find(QStringLiteral("zavixDialogDivider")));

        // This action also carries the result 7, but its function takes precedence: it runs, and 7
        // is not answered.
        f.click(f.find(QStringLiteral("zavixDialogAction0")));
        QCOMPARE(popup->property("taps").toInt(), 1);
        vt::test::negativeCheckPause(200); // proves the dialog stays open
        QVERIFY(f.popupOpen());
        QVERIFY(!task.isReady());

        // The action without a callback closes with its result.
        f.click(f.find(QStringLiteral("zavixDialogAction1")));
        QCOMPARE(settle(task), QVariant(9));
    }

    void dialogIsPhoneSizedOnTheDesktop_data()
    {
        // The panel is 600 of 750 units wide. With desktop features the layout width behind the
        // unit stops at 500, giving 500 * 600 / 750 = 400; a 420-wide window is below that limit
        // and gives 336. Without the features 1000 pixels give 800.
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<double>("panelWidth");
        QTest::newRow("desktop 1600") << 1600 << true << 400.0;
        QTest::newRow("desktop 500") << 500 << true << 400.0;
        QTest::newRow("desktop 420") << 420 << true << 336.0;
        QTest::newRow("no desktop features, 1000") << 1000 << false << 800.0;
    }
    void dialogIsPhoneSizedOnTheDesktop()
    {
        QFETCH(int, windowWidth);
        QFETCH(bool, desktop);
        QFETCH(double, panelWidth);
        KitFixture f(desktop);
        QVERIFY(f.load(kPage, windowWidth));
        auto task = f.dialogs().showZavixConfirm(f.root, QStringLiteral("Sized?"));
        QTRY_VERIFY(f.popupOpen());
        QQuickItem* panel = f.find(QStringLiteral("zavixDialogBox"));
        QVERIFY(panel);
        QCOMPARE(panel->width(), panelWidth);
        // Centred in the window.
        const QPointF left = panel->mapToScene(QPointF(0, 0));
        // One pixel of tolerance allows for the position being rounded.
        QVERIFY(qAbs(left.x() - (windowWidth - panelWidth) / 2) <= 1);
        QQuickItem* cell = f.find(QStringLiteral("zavixDialogAction0"));
        // An action is 104 units high and the panel is 600 units wide, so panelWidth / 600 is the
        // unit in use. At 336 wide that is 0.56 and the height is 58.24.
        QCOMPARE(cell->height(), 104 * panelWidth / 600);
        QTest::keyClick(f.window.get(), Qt::Key_Escape);
        QVERIFY(!settle(task));
    }

    void textPromptTrimsAndTellsCancelApart_data()
    {
        // Confirming and Enter give a text, trimmed at both ends and possibly empty; cancelling
        // and tapping outside give no text at all. The caller can thus tell a cleared name from an
        // abandoned prompt.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("hasText");
        QTest::addColumn<QString>("expected");
        QTest::newRow("only spaces, confirm") << "   "
                                              << "confirm" << true << "";
        QTest::newRow("padded, confirm") << "  Team A \t"
                                         << "confirm" << true << "Team A";
        QTest::newRow("enter") << " B "
                               << "enter" << true << "B";
        QTest::newRow("cancel") << "C"
                                << "cancel" << false << "";
        QTest::newRow("outside") << "D"
                                 << "outside" << false << "";
    }
    void textPromptTrimsAndTellsCancelApart()
    {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(bool, hasText);
        QFETCH(QString, expected);
        KitFixture f;
        QVERIFY(f.load(kPage, 420));
        auto task
            = f.dialogs().showTextPrompt(f.root, QStringLiteral("Rename"), QStringLiteral("old"));
        QTRY_VERIFY(f.popupOpen());
        QQuickItem* field = f.find(QStringLiteral("textPromptField"));
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), u"old");
        // The keys below go to whichever item has the focus, so typing has to wait until the field
        // has it.
        QTRY_VERIFY(field->hasActiveFocus());
        // Puts the cursor behind the existing text, so the x is appended wherever the cursor was
        // and whatever was selected.
        QTest::keyClick(f.window.get(), Qt::Key_End);
        QTest::keyClick(f.window.get(), 'x');
        QCOMPARE(field->property("text").toString(), u"oldx");
        // Replaces the text typed so far with the row's own text, spaces and tab included.
        field->setProperty("text", typed);
        if (how == u"confirm") {
            f.click(f.find(QStringLiteral("zavixDialogAction1")));
        } else if (how == u"enter") {
            QTest::keyClick(f.window.get(), Qt::Key_Return);
        } else if (how == u"cancel") {
            f.click(f.find(QStringLiteral("zavixDialogAction0")));
        } else {
            f.clickAt(QPoint(5, 5));
        }
        const std::optional<QString> text = settle(task);
        QCOMPARE(text.has_value(), hasText);
        if (hasText) {
            QCOMPARE(*text, expected);
            // Checked separately because a null QString compares equal to an empty one.
            QVERIFY(!text->isNull());
        }
    }

    void successCheckClosesItselfAfter1400ms()
    {
        KitFixture f;
        QVERIFY(f.load(kPage, 420));
        // The check closes by the service's clock, which is the fixture's manual one, so no real
        // time has to pass.
        auto task = f.dialogs().showSuccessCheck(f.root, QStringLiteral("Saved"));
        QTRY_VERIFY(f.popupOpen());
        QVERIFY(f.find(QStringLiteral("successCheck")));

        // The user cannot close it.
        f.clickAt(QPoint(5, 5));
        QTest::keyClick(f.window.get(), Qt::Key_Escape);
        f.clock->advance(1399);
        // Gives a close that was wrongly started a chance to show before the checks below. At 1399
        // ms the dialog must still be open; one more millisecond completes it.
        QCoreApplication::processEvents();
        QVERIFY(f.popupOpen());
        QVERIFY(!task.isReady());

        f.clock->advance(1);
        settle(task);
        QTRY_VERIFY(!f.dialogs().currentPopup());
    }

    void successCheckGoneEarlyCompletes()
    {
        KitFixture f;
        QVERIFY(f.load(kPage, 420));
        auto task = f.dialogs().showSuccessCheck(f.root, QStringLiteral("Saved"));
        QTRY_VERIFY(f.popupOpen());
        // Destroys the popup from outside, bypassing its normal closing. The task must still
        // finish, or the code awaiting it would hang.
        delete f.dialogs().currentPopup();
        settle(task);
        // Its timer went with it.
        QCOMPARE(f.clock->activeTimers(), 0);
    }

    void sheetFormFollowsTheRealWindowWidth_data()
    {
        // The switch is at a window width of 900, and only with desktop features; without them
        // even 1400 pixels give the bottom sheet.
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("expected");
        QTest::newRow("899") << 899 << true << "appBottomSheet";
        QTest::newRow("900") << 900 << true << "desktopSheetWindow";
        QTest::newRow("1400") << 1400 << true << "desktopSheetWindow";
        QTest::newRow("1400 without desktop features") << 1400 << false << "appBottomSheet";
    }
    void sheetFormFollowsTheRealWindowWidth()
    {
        QFETCH(int, windowWidth);
        QFETCH(bool, desktop);
        QFETCH(QString, expected);
        KitFixture f(desktop);
        QVERIFY(f.load(kPage, windowWidth));
        auto content = f.component(kSheetContent);
        auto task = f.dialogs().showAppSheet(f.root, content.get(),
            { { QStringLiteral("label"), QStringLiteral("picked") } }, Qt::white, { true, 12 });
        QTRY_VERIFY(f.popupOpen());
        QQuickItem* form = f.find(expected);
        QVERIFY(form);
        QObject* popup = f.dialogs().currentPopup();
        // The object made from the content component, from which the actual size, position and
        // unit are read.
        auto* sheet = popup->property("contentObject").value<QQuickItem*>();
        QVERIFY(sheet);
        if (expected == u"desktopSheetWindow") {
            QCOMPARE(form->width(), 500.0);
            // The content a corner's radius inside the rounded surface, top and bottom, so
            // its own square rows never cover the corners.
            const qreal radius = form->property("radius").toReal();
            QVERIFY(radius > 0);
            // The content asks for a height of 300 and the surface adds one radius above it and
            // one below.
            QCOMPARE(form->height(), 300.0 + 2 * radius);
            const QRectF surface
                = form->mapRectToScene(QRectF(0, 0, form->width(), form->height()));
            const QRectF inside
                = sheet->mapRectToScene(QRectF(0, 0, sheet->width(), sheet->height()));
            QCOMPARE(inside.top(), surface.top() + radius);
            QCOMPARE(inside.bottom(), surface.bottom() - radius);
            // The content is laid out against a 500-wide layout.
            QCOMPARE(sheet->property("unit").toReal(), 500.0 / 750);
        } else {
            // The bottom sheet is at most 640 wide, yet its content is still measured against the
            // window: at 899 the sheet is 640 wide and the unit is 899 / 750, not 640 / 750.
            QCOMPARE(form->width(), qMin(640.0, double(windowWidth)));
            QCOMPARE(sheet->property("unit").toReal(), windowWidth / 750.0);
        }
        // The content's done(result) closes the sheet with that result.
        f.click(f.find(QStringLiteral("sheetChoice")));
        QCOMPARE(settle(task), QVariant(QStringLiteral("picked")));
    }

    void sheetDismissedAnswersNothing()
    {
        KitFixture f;
        QVERIFY(f.load(kPage, 1200));
        auto content = f.component(kSheetContent);
        auto task = f.dialogs().showAppSheet(f.root, content.get(), {}, Qt::white);
        QTRY_VERIFY(f.popupOpen());
        f.clickAt(QPoint(5, 5));
        // As with the dialogs, dismissing a sheet answers an invalid QVariant, here in the desktop
        // form.
        QVERIFY(!settle(task).isValid());
    }

    void contextMenuAnswersTheChosenValue()
    {
        KitFixture f;
        QVERIFY(f.load(kPage, 750));
        // Values may be of different types; the menu answers the value of the chosen row, not its
        // index or label.
        const QList<AppMenuItem> items { { 1, QStringLiteral("Copy") },
            { QStringLiteral("del"), QStringLiteral("Delete") } };
        const QPoint at(200, 300);
        // The position is given in screen coordinates, hence the mapping from the window.
        auto task = f.dialogs().showAppContextMenu(f.root, f.window->mapToGlobal(at), items);
        QTRY_VERIFY(f.popupOpen());
        QQuickItem* row = f.find(QStringLiteral("appMenuRow1"));
        QVERIFY(row);
        QCOMPARE(row->height(), 48.0);
        // The menu's top-left corner is at the point (within the menu's own padding).
        const QPointF first = f.find(QStringLiteral("appMenuRow0"))->mapToScene(QPointF(0, 0));
        QCOMPARE(first.x(), 200.0);
        // The menu starts at y = 300 and pads its rows by 8 at the top, so the first row begins at
        // 308.
        QCOMPARE(first.y(), 308.0);
        f.click(row);
        QCOMPARE(settle(task), QVariant(QStringLiteral("del")));

        // The same menu again, this time closed by a click far from it.
        auto dismissed = f.dialogs().showAppContextMenu(f.root, f.window->mapToGlobal(at), items);
        QTRY_VERIFY(f.popupOpen());
        f.clickAt(QPoint(700, 5));
        QVERIFY(!settle(dismissed).isValid());
    }

    void menuPositionIsUnderTheAnchor()
    {
        KitFixture f;
        QVERIFY(f.load(kPage, 420));
        QQuickItem* anchor = f.find(QStringLiteral("anchor"));
        // The rectangle has the anchor's left edge and width, no height, and starts one gap below
        // it: 100 + 30 + 6 = 136 with the default gap of 6. A gap of 2 gives 132.
        QCOMPARE(Dialogs::appMenuPosition(f.root, anchor), QRectF(40, 136, 120, 0));
        QCOMPARE(Dialogs::appMenuPosition(f.root, anchor, 2), QRectF(40, 132, 120, 0));
        // No anchor on screen: the context's own box.
        QQuickItem detached;
        // An item outside the window has no position in it, so the 420 by 800 page takes its
        // place: 800 + 6 = 806.
        QCOMPARE(Dialogs::appMenuPosition(f.root, &detached, 6), QRectF(0, 806, 420, 0));
    }

    // A short choice of actions: on the wide desktop layout a menu right under its control
    // (above it when the window has no room below), whose disabled rows ignore clicks; on a
    // narrower window or without the desktop features the sheet, answering the same way.
    void choiceIsAMenuAtItsControlOnTheDesktop_data()
    {
        // Expected is the side on which the menu opens, or "sheet" where the menu is not used. At
        // 899 the window is one pixel too narrow for the desktop layout.
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("anchorName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1280") << 1280 << true << "anchor"
                              << "below";
        QTest::newRow("1280 near the bottom") << 1280 << true << "lowAnchor"
                                              << "above";
        QTest::newRow("899") << 899 << true << "anchor"
                             << "sheet";
        QTest::newRow("1280 without desktop features") << 1280 << false << "anchor"
                                                       << "sheet";
    }
    void choiceIsAMenuAtItsControlOnTheDesktop()
    {
        QFETCH(int, windowWidth);
        QFETCH(bool, desktop);
        QFETCH(QString, anchorName);
        QFETCH(QString, expected);
        KitFixture f(desktop);
        QVERIFY(f.load(kPage, windowWidth));
        QQuickItem* anchor = f.find(anchorName);
        QVERIFY(anchor);
        auto content = f.component(kSheetContent);
        // The third field is whether the row is enabled; when left out, as in the second item, the
        // row can be chosen.
        const QList<AppMenuItem> items { { QStringLiteral("off"), QStringLiteral("Greyed"), false },
            { QStringLiteral("picked"), QStringLiteral("Pick") } };
        // Both forms are supplied up front, the rows for the menu and the content for the sheet,
        // and the service picks one. Both can answer "picked", so the caller need not know which
        // was shown.
        auto task = f.dialogs().showChoice(anchor, items, content.get(),
            { { QStringLiteral("label"), QStringLiteral("picked") } }, Qt::white, { false, 12 });
        QTRY_VERIFY(f.popupOpen());
        if (expected == u"sheet") {
            QVERIFY(!f.find(QStringLiteral("appMenu")));
            QVERIFY(f.find(QStringLiteral("appBottomSheet")));
            f.click(f.find(QStringLiteral("sheetChoice")));
            QCOMPARE(settle(task), QVariant(QStringLiteral("picked")));
            return;
        }
        QQuickItem* menu = f.find(QStringLiteral("appMenu"));
        QVERIFY(menu);
        // Both rectangles are taken in scene coordinates, because the menu and its control have
        // different parents.
        const QRectF box = anchor->mapRectToScene(QRectF(0, 0, anchor->width(), anchor->height()));
        const QRectF shown = menu->mapRectToScene(QRectF(0, 0, menu->width(), menu->height()));
        QCOMPARE(shown.left(), box.left());
        if (expected == u"below") {
            QCOMPARE(shown.top(), box.bottom() + Dialogs::kMenuGap);
        } else {
            QCOMPARE(shown.bottom(), box.top() - Dialogs::kMenuGap);
        }
        QVERIFY(!shown.intersects(box));
        QVERIFY(shown.bottom() <= f.window->height());
        // The greyed row does nothing; the other one answers its value.
        f.click(f.find(QStringLiteral("appMenuRow0")));
        // Clicking a disabled row must neither answer nor close the menu.
        QVERIFY(f.popupOpen());
        f.click(f.find(QStringLiteral("appMenuRow1")));
        QCOMPARE(settle(task), QVariant(QStringLiteral("picked")));
    }

    // A sheet with a header of its own: on the wide desktop layout a popover at its control,
    // under it (above it when the window has no room below) and right-aligned to a control in
    // the window's right half, its content in the desktop form; elsewhere the sheet.
    void anchoredSheetIsAPopoverAtItsControlOnTheDesktop_data()
    {
        // Expected names the vertical side and the aligned edge, which the test reads with
        // startsWith() and endsWith(), or "sheet".
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("anchorName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1280") << 1280 << true << "anchor"
                              << "below, left";
        // The content is 240 wide. Left-aligned at x = 1200 it would reach 1440, beyond the
        // 1280-wide window; right-aligned it ends at 1236 with its control.
        QTest::newRow("1280 right-hand control") << 1280 << true << "rightAnchor"
                                                 << "below, right";
        // Only 30 pixels are free below this control and the content is 160 high, so it opens
        // above. At x = 300 the control is in the left half and keeps left alignment.
        QTest::newRow("1280 near the bottom") << 1280 << true << "lowAnchor"
                                              << "above, left";
        QTest::newRow("899") << 899 << true << "anchor"
                             << "sheet";
        QTest::newRow("1280 without desktop features") << 1280 << false << "anchor"
                                                       << "sheet";
    }
    void anchoredSheetIsAPopoverAtItsControlOnTheDesktop()
    {
        QFETCH(int, windowWidth);
        QFETCH(bool, desktop);
        QFETCH(QString, anchorName);
        QFETCH(QString, expected);
        KitFixture f(desktop);
        QVERIFY(f.load(kPage, windowWidth));
        QQuickItem* anchor = f.find(anchorName);
        QVERIFY(anchor);
        auto content = f.component(kFormContent);
        // No initial properties are given, so the content's desktop flag is set by the form that
        // shows it. The answer "desktop" or "phone" tells which one did.
        auto task
            = f.dialogs().showAnchoredSheet(anchor, content.get(), {}, Qt::white, { false, 12 });
        QTRY_VERIFY(f.popupOpen());
        if (expected == u"sheet") {
            QVERIFY(!f.find(QStringLiteral("anchoredPopover")));
            QVERIFY(f.find(QStringLiteral("appBottomSheet")));
            f.click(f.find(QStringLiteral("formChoice")));
            QCOMPARE(settle(task), QVariant(QStringLiteral("phone")));
            return;
        }
        QQuickItem* card = f.find(QStringLiteral("anchoredPopover"));
        QVERIFY(card);
        const QRectF box = anchor->mapRectToScene(QRectF(0, 0, anchor->width(), anchor->height()));
        const QRectF shown = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        if (expected.endsWith(u"left")) {
            QCOMPARE(shown.left(), box.left());
        } else {
            QCOMPARE(shown.right(), box.right());
        }
        if (expected.startsWith(u"below")) {
            QCOMPARE(shown.top(), box.bottom() + Dialogs::kMenuGap);
        } else {
            QCOMPARE(shown.bottom(), box.top() - Dialogs::kMenuGap);
        }
        QVERIFY(!shown.intersects(box));
        // The popover has to stay within the window at the bottom and at the right, whichever side
        // it opened on.
        QVERIFY(shown.bottom() <= f.window->height() && shown.right() <= f.window->width());
        // The content fills the card and answers in its desktop form; Escape dismisses.
        QVERIFY(f.find(QStringLiteral("formChoice")));
        f.click(f.find(QStringLiteral("formChoice")));
        QCOMPARE(settle(task), QVariant(QStringLiteral("desktop")));

        // The first popover took only an object made from the component, so the same component can
        // be shown again.
        auto dismissed
            = f.dialogs().showAnchoredSheet(anchor, content.get(), {}, Qt::white, { false, 12 });
        QTRY_VERIFY(f.popupOpen());
        QTest::keyClick(f.window.get(), Qt::Key_Escape);
        QVERIFY(!settle(dismissed).isValid());
    }

    void withoutAWindowNothingOpens()
    {
        KitFixture f;
        QQuickItem orphan;
        // The item is in no window and load() was not called, so there is nowhere to open. The
        // task completes by itself with false, the same answer as a refusal, and needs no user
        // action.
        QVERIFY(!test::await(f.dialogs().showZavixConfirm(&orphan, QStringLiteral("?"))));
        QVERIFY(!f.dialogs().currentPopup());
    }

    void contextLessCallersUseTheDialogLayer()
    {
        KitFixture f;
        // Callers with no item of their own pass null as the context; the DialogLayer in the page
        // gives their dialogs a place to open.
        QVERIFY(f.load(R"(
import QtQuick
import Vantorell.Ui
Item { DialogLayer {} }
)",
            420));
        auto task = f.dialogs().showZavixConfirm(nullptr, QStringLiteral("From a controller"));
        QTRY_VERIFY(f.popupOpen());
        f.click(f.find(QStringLiteral("zavixDialogAction1")));
        QVERIFY(settle(task));
    }

    void qmlCallersGetTheResult()
    {
        KitFixture f;
        QVERIFY(f.load(R"(
import QtQuick
import Vantorell.Ui
Item {
    id: page
    property var answer: "none"
    property var prompt: "none"
    function ask() { Dialogs.showZavixConfirm(page, "Sure?", { danger: true }).then(r => answer = r) }
    function rename() { Dialogs.showTextPrompt(page, "Name", "x").then(t => prompt = t) }
}
)",
            420));
        // The call returns as soon as the dialog is asked for; the answer reaches the page later,
        // through the callback given to then().
        QMetaObject::invokeMethod(f.root, "ask");
        QTRY_VERIFY(f.popupOpen());
        f.clickAt(QPoint(5, 5));
        // Starts as "none", so a plain false shows that the callback ran and received a boolean.
        QTRY_COMPARE(f.root->property("answer"), QVariant(false));

        QMetaObject::invokeMethod(f.root, "rename");
        QTRY_VERIFY(f.popupOpen());
        f.click(f.find(QStringLiteral("zavixDialogAction0")));
        // A cancelled prompt arrives in QML as undefined, which reads back as an invalid QVariant.
        // An empty string would be valid, so the difference between cancelled and cleared survives
        // in QML too.
        QTRY_VERIFY(!f.root->property("prompt").isValid());
    }
};

VT_TEST_MAIN(TestDialogKit)
#include "test_dialog_kit.moc"
