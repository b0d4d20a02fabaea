// The conversation list's rows: what a tile shows, and the model laid over by diff (moves,
// inserts and removals one by one, never a reset) with the pinned block's folding.
#include "core/i18n/app_i18n.h"
#include "features/conversations/conversation_list_model.h"
#include "features/conversations/conversation_tile.h"
#include "manual_clock.h"
#include "test_main.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace vt;
using Badge = ConversationTile::Badge;

namespace {

// One row's facts, with defaults for a plain chat: unpinned, read, not muted, not a group,
// offline. isNotice starts at 1 because 0 is the muted state. isAt is a count of mentions, not a
// flag. Tests fill it with designated initializers, which C++ accepts only in declaration order,
// so reordering these fields breaks the calls below.
struct TileInput {
    QString id;
    qint64 isTop = 0;
    qint64 unread = 0;
    qint64 isNotice = 1;
    qint64 isGroup = 0;
    qint64 isAt = 0;
    QString draft;
    qint64 isOnline = 0;
    QString content = QStringLiteral("hello");
};

// The constructor takes its arguments by position and many neighbours are integers, so two swapped
// values would still compile and quietly test the wrong thing. The name is derived from the id:
// "a" becomes "Name a".
Conversation make(const TileInput& s)
{
    return Conversation(s.id, QStringLiteral("Name ") + s.id, {}, s.content, 1700000000000,
        QStringLiteral("text"), s.isGroup, s.unread, s.isAt, s.isTop, s.isNotice, 0, 0, s.isOnline,
        s.draft, {});
}

// Pins the first `pinned` ids and leaves the rest unpinned, so callers must put the pinned ids in
// front. With five ids and pinned = 1, only the first row gets isTop = 1.
QList<Conversation> list(const QStringList& ids, int pinned = 0)
{
    QList<Conversation> out;
    for (int i = 0; i < ids.size(); ++i) {
        out << make({ .id = ids[i], .isTop = i < pinned ? 1 : 0 });
    }
    return out;
}

// The ids of the rows, "^" for the fold row.
QStringList keys(const ConversationListModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex at = model.index(i);
        out << (model.data(at, ConversationListModel::FoldRole).toBool()
                ? QStringLiteral("^")
                : model.data(at, ConversationListModel::KeyRole).toString());
    }
    return out;
}

// Counts what the model told its views.
struct Changes {
    // Each spy counts from its construction on and never clears itself, so where a test creates
    // Changes decides whether the first fill is counted.
    QSignalSpy moved, inserted, removed, reset, layout;
    explicit Changes(ConversationListModel& m)
        : moved(&m, &QAbstractItemModel::rowsMoved)
        , inserted(&m, &QAbstractItemModel::rowsInserted)
        , removed(&m, &QAbstractItemModel::rowsRemoved)
        , reset(&m, &QAbstractItemModel::modelReset)
        , layout(&m, &QAbstractItemModel::layoutChanged)
    {
    }
};

} // namespace

// Lets addColumn and QFETCH carry a TileInput through the data table. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TileInput)

class TestConversationListModel : public QObject {
    Q_OBJECT
private:
    AppI18n m_i18n;
    test::ManualClock m_clock;

    // Builds a tile directly, without a model, so the tile's rules can be checked apart from the
    // diffing. The defaults mean: not marked by hand, no live call, presence on.
    [[nodiscard]] ConversationTile tile(
        const TileInput& s, bool manual = false, bool live = false, bool presence = true) const
    {
        ConversationTile::Inputs in;
        in.i18n = &m_i18n;
        in.nowMs = m_clock.nowMs();
        in.presenceOn = presence;
        in.manualUnread = manual;
        // The label's presence is what tells the tile about a call; without one the field keeps
        // its default.
        if (live) {
            in.liveCallLabel = m_i18n.t(QStringLiteral("group.callInProgress"));
        }
        return ConversationTile::of(make(s), in);
    }

private Q_SLOTS:
    // QtTest runs this before the other slots. The expected texts below are English, so the
    // language must be loaded first.
    void initTestCase() { m_i18n.loadNow(QStringLiteral("en")); }

    // The cells of a row must follow the column order: input, manual mark, badge as an int, count
    // text. QtTest pairs this slot with badge() by its name.
    void badge_data()
    {
        QTest::addColumn<TileInput>("row");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<int>("badge");
        QTest::addColumn<QString>("count");
        QTest::newRow("nothing unread")
            << TileInput { .id = u"a"_qs } << false << int(Badge::none) << QString();
        QTest::newRow("muted, nothing unread") << TileInput { .id = u"a"_qs, .isNotice = 0 }
                                               << false << int(Badge::muted) << QString();
        // 99 and 100 sit on either side of the cap: 99 is the last number written out, and from
        // 100 on the text stays "99+".
        QTest::newRow("99") << TileInput { .id = u"a"_qs, .unread = 99 } << false
                            << int(Badge::count) << u"99"_qs;
        QTest::newRow("100") << TileInput { .id = u"a"_qs, .unread = 100 } << false
                             << int(Badge::count) << u"99+"_qs;
        QTest::newRow("120") << TileInput { .id = u"a"_qs, .unread = 120 } << false
                             << int(Badge::count) << u"99+"_qs;
        // Muting turns the count into a dot, so the three unread messages leave the count text
        // empty.
        QTest::newRow("muted with unread")
            << TileInput { .id = u"a"_qs, .unread = 3, .isNotice = 0 } << false
            << int(Badge::greyDot) << QString();
        // One unread message would normally show "1"; the mark by hand wins over the count.
        QTest::newRow("marked by hand")
            << TileInput { .id = u"a"_qs, .unread = 1 } << true << int(Badge::redDot) << QString();
        // The mark also wins over muting, which alone would give the grey dot.
        QTest::newRow("muted, marked by hand")
            << TileInput { .id = u"a"_qs, .unread = 1, .isNotice = 0 } << true << int(Badge::redDot)
            << QString();
    }
    void badge()
    {
        QFETCH(TileInput, row);
        QFETCH(bool, manual);
        QFETCH(int, badge);
        QFETCH(QString, count);
        const ConversationTile t = tile(row, manual);
        QCOMPARE(int(t.badge), badge);
        QCOMPARE(t.countText, count);
    }

    // The second line: a draft hides the mention count; a live call replaces the text but
    // keeps the prefix; line breaks never reach the row.
    void secondLine()
    {
        // Both a draft and two mentions are set, so the prefix shows which one wins. The newline
        // in the draft has to come out as a space.
        const ConversationTile both
            = tile({ .id = u"a"_qs, .isAt = 2, .draft = u"half\nwritten"_qs });
        QCOMPARE(both.prefix, u"[Draft]"_qs);
        QCOMPARE(both.preview, u"half written"_qs);

        const ConversationTile mention = tile({ .id = u"a"_qs, .isAt = 2 });
        QCOMPARE(mention.prefix, u"[2 mentions]"_qs);
        QCOMPARE(mention.preview, u"hello"_qs);

        // A single mention also checks the singular wording, against "2 mentions" above.
        const ConversationTile live = tile({ .id = u"a"_qs, .isGroup = 1, .isAt = 1 }, false, true);
        QCOMPARE(live.prefix, u"[1 mention]"_qs);
        QCOMPARE(live.liveCall, u"Live group call"_qs);
        QVERIFY(live.preview.isEmpty());

        // The translated title replaces the stored name, which make() would have set to "Name
        // system".
        QCOMPARE(tile({ .id = u"system"_qs, .isGroup = 2 }).name, u"System notices"_qs);
    }

    // The dot needs three things together: the online flag, a chat that is not a group, and
    // presence switched on. The last two checks each take one of them away.
    void online()
    {
        QVERIFY(tile({ .id = u"a"_qs, .isOnline = 1 }).online);
        QVERIFY(!tile({ .id = u"g"_qs, .isGroup = 1, .isOnline = 1 }).online);
        QVERIFY(!tile({ .id = u"a"_qs, .isOnline = 1 }, false, false, false).online);
    }

    // A row further down that moves to the top of the unpinned rows is one move; nothing is
    // removed, inserted or reset, and the moved row shows its new preview.
    void newMessageIsOneMove()
    {
        ConversationListModel model(m_i18n, m_clock);
        // Checks the model's signals and indexes for consistency on each change and reports a
        // breach as a test failure. Declared after the model, it is destroyed before it.
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setConversations(list({ u"p"_qs, u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs }, 1));
        // Created after the first fill, so those inserts don't count against the zero expected
        // below.
        Changes changes(model);
        QList<Conversation> next = list({ u"p"_qs, u"d"_qs, u"a"_qs, u"b"_qs, u"c"_qs }, 1);
        // Replaces the moved row with new content, so the update must change its data as well as
        // its place.
        next[1] = make({ .id = u"d"_qs, .unread = 1, .content = u"news"_qs });
        model.setConversations(next);
        QCOMPARE(keys(model), (QStringList { u"p"_qs, u"d"_qs, u"a"_qs, u"b"_qs, u"c"_qs }));
        QCOMPARE(changes.moved.count(), 1);
        QCOMPARE(changes.inserted.count() + changes.removed.count() + changes.reset.count()
                + changes.layout.count(),
            0);
        QCOMPARE(
            model.data(model.index(1), ConversationListModel::PreviewRole).toString(), u"news"_qs);
        QCOMPARE(model.data(model.index(1), ConversationListModel::CountRole).toString(), u"1"_qs);

        // The top row falling to the bottom is one move too.
        model.setConversations(list({ u"p"_qs, u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs }, 1));
        // The spy still holds the earlier move, so 2 means one more. Lifting a, b and c past d one
        // at a time would have added three.
        QCOMPARE(changes.moved.count(), 2);
    }

    // Any mix of removals, inserts and moves ends in the wanted order.
    void randomListsEndInOrder()
    {
        ConversationListModel model(m_i18n, m_clock);
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The fixed seed gives the same lists on each run, so a failing round can be repeated.
        QRandomGenerator random(20261214);
        Changes changes(model);
        for (int round = 0; round < 200; ++round) {
            QStringList ids;
            for (int i = 0; i < 30; ++i) {
                // Keeps about two ids in three, so successive lists differ by removals and inserts
                // as well as by order.
                if (random.bounded(3) != 0) {
                    ids << QString::number(i);
                }
            }
            std::shuffle(ids.begin(), ids.end(), random);
            // Gives 0 to 4, which covers both sides of the folding threshold of three.
            const int pinned = int(random.bounded(5));
            // Set before the new list arrives, so the fold state also changes against the previous
            // round's rows.
            model.setExpanded(random.bounded(2) == 0);
            model.setConversations(list(ids, std::min(pinned, int(ids.size()))));
            QStringList want = ids;
            const int shownPinned = std::min(pinned, int(ids.size()));
            // The expected rows are worked out here independently of the model. With five ids,
            // three pinned and folded, want is the last two ids followed by "^"; unfolded, it is
            // all five and then "^".
            const bool folding = shownPinned > 2;
            if (folding && !model.expanded()) {
                want = ids.mid(shownPinned);
            }
            if (folding) {
                want << u"^"_qs;
            }
            QCOMPARE(keys(model), want);
        }
        // Checked once after the loop, as the spy has gathered the resets of all 200 rounds.
        QCOMPARE(changes.reset.count(), 0);
    }

    // Three pinned fold away behind the last row; exactly two never fold; the unfolded state
    // outlives the pinned count dropping to two; all pinned and folded leaves the fold row.
    void folding()
    {
        ConversationListModel model(m_i18n, m_clock);
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QStringList ids { u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs };

        model.setConversations(list(ids, 2));
        QCOMPARE(keys(model), ids);
        QVERIFY(!model.folding());

        model.setConversations(list(ids, 3));
        // a, b and c are hidden, leaving d and the fold row at index 1.
        QCOMPARE(keys(model), (QStringList { u"d"_qs, u"^"_qs }));
        QVERIFY(!model.data(model.index(1), ConversationListModel::ExpandedRole).toBool());

        model.setExpanded(true);
        QCOMPARE(keys(model), ids + QStringList { u"^"_qs });
        QVERIFY(model.data(model.index(4), ConversationListModel::ExpandedRole).toBool());

        // The fold row goes away at two pinned, but nothing calls setExpanded, so the return to
        // three must come back unfolded.
        model.setConversations(list(ids, 2));
        QCOMPARE(keys(model), ids);
        model.setConversations(list(ids, 3));
        QCOMPARE(keys(model), ids + QStringList { u"^"_qs });

        model.setExpanded(false);
        model.setConversations(list(ids, 4));
        QCOMPARE(keys(model), QStringList { u"^"_qs });
    }

    // Marks, live calls and presence change only the roles they touch.
    void outsideFactsChangeTheirRows()
    {
        ConversationListModel model(m_i18n, m_clock);
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<Conversation> rows { make({ .id = u"a"_qs, .unread = 1 }),
            make({ .id = u"g"_qs, .isGroup = 1 }) };
        model.setConversations(rows);
        // Created after the fill, so it sees only the changes made by the setters below.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        model.setManualUnread({ u"a"_qs });
        // Only row 0 is marked, so exactly one signal is expected; refreshing the group row too
        // would make it two.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
        QCOMPARE(model.data(model.index(0), ConversationListModel::BadgeRole).toInt(),
            int(Badge::redDot));

        bool live = true;
        // Setting the lookup must itself refresh the rows: the second signal comes with no further
        // call. The lambda reads `live` by reference, so the test can end the call later without
        // setting a new lookup.
        model.setLiveCallLookup([&live](const QString& id) { return live && id == u"g"; });
        QCOMPARE(changed.count(), 2);
        QCOMPARE(model.data(model.index(1), ConversationListModel::LiveCallRole).toString(),
            u"Live group call"_qs);
        live = false;
        // The model can't notice that the lookup's answer has changed, so it has to be told to ask
        // again.
        model.liveCallsChanged();
        QCOMPARE(
            model.data(model.index(1), ConversationListModel::LiveCallRole).toString(), QString());
        // The message text, which a live call replaces, is back once the call ends.
        QCOMPARE(
            model.data(model.index(1), ConversationListModel::PreviewRole).toString(), u"hello"_qs);
    }
};

VT_TEST_GUILESS_MAIN(TestConversationListModel)
#include "test_conversation_list_model.moc"
