// The letter bar's touch rules and the contact book's rows, without a screen.
#include "features/contacts/contact_book_model.h"
#include "features/contacts/index_bar_tracker.h"
#include "test_main.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace vt;

namespace {

// Drives the letter bar's tracker and the contact book's model directly, with plain numbers and
// hand-made contacts in place of touches and stored data. The tracker tests feed a position and a
// bar height, then compare the slot found or the jumps signalled. The model test loads one set of
// contacts, then changes it step by step. Its later checks rely on the rows and selection left by
// the earlier ones, so their order matters.
Contact person(const QString& id, const QString& name, qint64 online = 0)
{
    return Contact(id, name, {}, {}, 0, {}, name.toLower(), {}, online, 0, {}, {});
}

// Differs from a person in the fifth argument, 2 instead of 0, and leaves the lower-cased name
// empty.
Contact notice(const QString& id)
{
    return Contact(id, QStringLiteral("notice"), {}, {}, 2, {}, {}, {}, 0, 0, {}, {});
}

// What the bar asked for, in order: "top" or the letter.
QStringList actions(IndexBarTracker& bar, const std::function<void()>& gesture)
{
    QStringList seen;
    auto a = QObject::connect(&bar, &IndexBarTracker::jump, [&](const QString& l) { seen << l; });
    auto b
        = QObject::connect(&bar, &IndexBarTracker::toTop, [&] { seen << QStringLiteral("top"); });
    gesture();
    // The same bar is passed in for several gestures, while both lambdas hold a reference to this
    // call's list. Left connected, they would write to a dead list on the next gesture.
    QObject::disconnect(a);
    QObject::disconnect(b);
    return seen;
}

} // namespace

class TestContactsParts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void slotUnderTheFinger_data()
    {
        QTest::addColumn<qreal>("y");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("slot");
        QTest::newRow("first") << 0.0 << 400.0 << 4 << 0;
        // Four slots on 400 pixels are 100 each, so 150 / 100 = 1.5 falls in slot 1.
        QTest::newRow("second half way") << 150.0 << 400.0 << 4 << 1;
        QTest::newRow("last pixel") << 399.0 << 400.0 << 4 << 3;
        QTest::newRow("above the bar") << -5.0 << 400.0 << 4 << 0;
        // Positions past either end clamp to the nearest slot, so a finger sliding off the bar
        // keeps the first or last one.
        QTest::newRow("below the bar") << 1000.0 << 400.0 << 4 << 3;
        // Without a height or without slots there is nothing to divide, and -1 stands for no slot.
        QTest::newRow("no height") << 10.0 << 0.0 << 4 << -1;
        QTest::newRow("no slots") << 10.0 << 400.0 << 0 << -1;
    }
    void slotUnderTheFinger()
    {
        QFETCH(qreal, y);
        QFETCH(qreal, height);
        QFETCH(int, count);
        QFETCH(int, slot);
        QCOMPARE(IndexBarTracker::slotAt(y, height, count), slot);
    }

    // A drag acts once per slot it enters; a new gesture on the same letter acts again.
    void gestures()
    {
        IndexBarTracker bar;
        // Three letters make four slots, since slot 0 is the top entry. At height 400, y 150 is A,
        // 250 is B and 350 would be C.
        bar.setLetters({ "A", "B", "C" });
        QSignalSpy active(&bar, &IndexBarTracker::activeChanged);
        QCOMPARE(actions(bar,
                     [&] {
                         bar.press(150, 400);
                         bar.move(160, 400);
                         bar.move(250, 400);
                         bar.move(150, 400);
                         bar.release();
                     }),
            QStringList({ "A", "B", "A" }));
        // Once for the press and once for the release; the moves between them don't signal.
        QCOMPARE(active.size(), 2);
        QVERIFY(!bar.active());
        QCOMPARE(actions(bar,
                     [&] {
                         bar.press(150, 400);
                         bar.release();
                     }),
            QStringList({ "A" }));
        QCOMPARE(actions(bar,
                     [&] {
                         bar.press(-5, 400);
                         bar.move(1000, 400);
                         bar.release();
                     }),
            QStringList({ "top", "C" }));
        // A zero height gives slot -1, so the press asks for nothing.
        QCOMPARE(actions(bar, [&] { bar.press(100, 0); }), QStringList());
    }

    // Rows: entries, then each letter's header and friends; a presence change updates one
    // row in place, a new friend rebuilds.
    void bookRows()
    {
        ContactBookModel model;
        // Attached before the first content arrives, so that the model's change signals are
        // checked from the start.
        QAbstractItemModelTester tester(&model);
        // Bea is passed before Al, yet the rows come out by letter; a name outside the Latin
        // letters goes under "#", last.
        model.setContent({ person("b1", "Bea"), person("a1", "Al"), person("z1", "张三") },
            { notice("s1"), notice("s2") }, true);
        QStringList keys;
        for (int i = 0; i < model.rowCount(); ++i) {
            keys << model.rowAt(i).key;
        }
        QCOMPARE(keys,
            QStringList({ "newFriends", "groups", "s1", "s2", "A", "a1", "B", "b1", "#", "z1" }));
        QCOMPARE(model.letters(), QStringList({ "A", "B", "#" }));
        QCOMPARE(model.rowOfLetter("B"), 6);
        QCOMPARE(model.rowOfLetter("Q"), -1);
        QCOMPARE(model.rowAt(2).titleKey, QStringLiteral("user.systemNotice"));
        QCOMPARE(model.contactAt(3)->id(), QStringLiteral("s2"));

        // The spies start after the first fill, so its signals aren't counted.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Only b1's online value differs, 0 to 1, so the one change reported must be row 7.
        model.setContent({ person("b1", "Bea", 1), person("a1", "Al"), person("z1", "张三") },
            { notice("s1"), notice("s2") }, true);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 7);
        QVERIFY(model.data(model.index(7), ContactBookModel::OnlineRole).toBool());

        // The contact and the entry are marked independently, so both rows are highlighted at
        // once.
        model.setSelection("b1", "groups");
        QVERIFY(model.data(model.index(7), ContactBookModel::HighlightedRole).toBool());
        QVERIFY(model.data(model.index(1), ContactBookModel::HighlightedRole).toBool());
        model.setSelection({}, "s1"); // system entries are never marked
        QVERIFY(!model.data(model.index(2), ContactBookModel::HighlightedRole).toBool());

        // Rows disappear here, which takes a single reset. With the flag false the new friends
        // entry goes too, and "groups" moves up to row 0.
        model.setContent({ person("b1", "Bea") }, {}, false);
        QCOMPARE(reset.size(), 1);
        QCOMPARE(model.rowAt(0).key, QStringLiteral("groups"));
    }
};

VT_TEST_MAIN(TestContactsParts)
#include "test_contacts_parts.moc"
