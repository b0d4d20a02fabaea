// The information page's rules as tables: the kind it assumes, the inviting rule, the rights
// before and after the member list, the member grid, the cards per kind, the leave text and
// the title.
#include "domain/chat/chat_info_rules.h"
#include "test_main.h"

#include <QJsonDocument>
#include <QtTest>

using namespace vt;

namespace {

// A stored conversation of a kind and role with the given "extra" JSON (single quotes).
Conversation stored(qint64 isGroup, qint64 role = 0, const char* extra = "{}")
{
    // Each apostrophe becomes a double quote, so a value in the given text cannot hold an
    // apostrophe itself: the JSON would break and "extra" would end up empty.
    const QByteArray text = QByteArray(extra).replace('\'', '"');
    // The kind and the role stand among other plain numbers, so two swapped arguments would still
    // compile. The 1 before the role is the notice flag, meaning not muted.
    return Conversation(QStringLiteral("group-1"), QStringLiteral("产品小组"), {}, {}, 0,
        QStringLiteral("text"), isGroup, 0, 0, 0, 1, role, 0, 0, {},
        QJsonDocument::fromJson(text).object());
}

} // namespace

// Makes the three types known to Qt's meta type system, so that the data tables can hold them and
// QFETCH can read them back. The macro has to stand outside any namespace, hence the full names.
Q_DECLARE_METATYPE(vt::GroupPermissions)
Q_DECLARE_METATYPE(vt::chat_info::MemberGrid)
Q_DECLARE_METATYPE(vt::chat_info::Cards)

class TestChatInfoRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The stored row's kind wins over the route's; without a row the route's counts.
    void kind()
    {
        // Kind 0 is a person, 1 a group and 2 the system conversation. A stored 0 is a real kind
        // and not a missing value, so it beats a route that says 1.
        QCOMPARE(chat_info::kindOf(std::nullopt, 1), 1);
        QCOMPARE(chat_info::kindOf(std::nullopt, 0), 0);
        QCOMPARE(chat_info::kindOf(stored(1), 0), 1);
        QCOMPARE(chat_info::kindOf(stored(0), 1), 0);
        QCOMPARE(chat_info::kindOf(stored(2), 0), 2);
    }

    // Qt Test pairs this slot with invite() by its name and runs invite() once per row. Inviting
    // is open for the number 1 or the text "1"; everything else in the table, including absent
    // settings, counts as closed.
    void invite_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("open");
        QTest::newRow("text 1") << "{'setting':{'invite':'1'}}" << true;
        QTest::newRow("number 1") << "{'setting':{'invite':1}}" << true;
        QTest::newRow("text 0") << "{'setting':{'invite':'0'}}" << false;
        // A JSON true is not converted to 1, so it leaves inviting closed.
        QTest::newRow("true") << "{'setting':{'invite':true}}" << false;
        QTest::newRow("missing entry") << "{'setting':{'nospeak':0}}" << false;
        QTest::newRow("no setting") << "{}" << false;
        // A "setting" of the wrong type reads like a missing one.
        QTest::newRow("setting not a map") << "{'setting':'1'}" << false;
    }
    void invite()
    {
        QFETCH(QString, extra);
        QFETCH(bool, open);
        // Role 3 is a plain member, so the result rests on the setting and not on any rights. The
        // temporary bytes live until the whole expression ends, by which time stored() has parsed
        // them.
        QCOMPARE(chat_info::inviteOpen(stored(1, 3, extra.toUtf8().constData())), open);
    }

    // Until the member list has loaded the stored role stands for it; after that the list
    // decides, even when the stored role says otherwise.
    void permissions_data()
    {
        // The member list's answer is split into a flag and a value; permissions() joins them into
        // an optional, and the "loaded" column has no effect while the flag is false.
        QTest::addColumn<bool>("hasLoaded");
        QTest::addColumn<GroupPermissions>("loaded");
        QTest::addColumn<int>("role");
        QTest::addColumn<GroupPermissions>("expected");
        // The two flags are owner and manager, in that order. Stored role 1 gives { true, false },
        // 2 gives { false, true }, and 3 gives neither.
        QTest::newRow("owner before load")
            << false << GroupPermissions {} << 1 << GroupPermissions { true, false };
        QTest::newRow("manager before load")
            << false << GroupPermissions {} << 2 << GroupPermissions { false, true };
        QTest::newRow("member before load")
            << false << GroupPermissions {} << 3 << GroupPermissions {};
        // A role the app does not know grants nothing.
        QTest::newRow("unknown role before load")
            << false << GroupPermissions {} << 0 << GroupPermissions {};
        // A loaded list that grants nothing is an answer, not a gap: the stored owner role must
        // not bring the rights back.
        QTest::newRow("list says member")
            << true << GroupPermissions {} << 1 << GroupPermissions {};
        QTest::newRow("list says owner")
            << true << GroupPermissions { true, false } << 3 << GroupPermissions { true, false };
    }
    void permissions()
    {
        QFETCH(bool, hasLoaded);
        QFETCH(GroupPermissions, loaded);
        QFETCH(int, role);
        QFETCH(GroupPermissions, expected);
        const std::optional<GroupPermissions> given
            = hasLoaded ? std::optional(loaded) : std::nullopt;
        QCOMPARE(chat_info::permissionsOf(given, stored(1, role)), expected);
        // With neither a list nor a stored row there are no rights. This check does not use the
        // row's data and simply repeats for each one.
        QCOMPARE(chat_info::permissionsOf(std::nullopt, std::nullopt), GroupPermissions {});
    }

    void grid_data()
    {
        // The expected value holds the number of member tiles, then whether the add and the remove
        // tile are shown. Action tiles take their place out of the 20 tiles first, and members
        // fill what is left.
        QTest::addColumn<int>("members");
        QTest::addColumn<GroupPermissions>("rights");
        QTest::addColumn<bool>("invite");
        QTest::addColumn<chat_info::MemberGrid>("expected");
        const GroupPermissions owner { true, false };
        const GroupPermissions manager { false, true };
        const GroupPermissions member {};
        // Two action tiles leave 20 - 2 = 18 places for the 30 members.
        QTest::newRow("owner of 30")
            << 30 << owner << false << chat_info::MemberGrid { 18, true, true };
        // A manager may add members even though inviting is closed to the others.
        QTest::newRow("manager of 30, invite closed")
            << 30 << manager << false << chat_info::MemberGrid { 18, true, true };
        // Open inviting gives a plain member the add tile but not the remove tile, so 20 - 1 = 19
        // members fit.
        QTest::newRow("member of 30, invite open")
            << 30 << member << true << chat_info::MemberGrid { 19, true, false };
        QTest::newRow("member of 30, invite closed")
            << 30 << member << false << chat_info::MemberGrid { 20, false, false };
        // A small group is not padded: 5 members and 2 action tiles make 7.
        QTest::newRow("owner of 5")
            << 5 << owner << true << chat_info::MemberGrid { 5, true, true };
        // The add tile depends on the rights and the setting, not on the members, so it is there
        // before any member is.
        QTest::newRow("not loaded, invite open")
            << 0 << member << true << chat_info::MemberGrid { 0, true, false };
        // The upper edge without action tiles: all 20 members fit and none is cut.
        QTest::newRow("member of exactly 20")
            << 20 << member << false << chat_info::MemberGrid { 20, false, false };
        // The edge with action tiles: 19 members and 2 tiles would make 21, so one member gives
        // way.
        QTest::newRow("owner of 19")
            << 19 << owner << false << chat_info::MemberGrid { 18, true, true };
    }
    void grid()
    {
        QFETCH(int, members);
        QFETCH(GroupPermissions, rights);
        QFETCH(bool, invite);
        QFETCH(chat_info::MemberGrid, expected);
        // The fields are compared one at a time, so a failure names the one that differs.
        const chat_info::MemberGrid grid = chat_info::memberGridOf(members, rights, invite);
        QCOMPARE(grid.memberTiles, expected.memberTiles);
        QCOMPARE(grid.addTile, expected.addTile);
        QCOMPARE(grid.removeTile, expected.removeTile);
        // Each bool counts as 0 or 1. This ties the table to the constant: if kMostTiles were
        // lowered below a row's total, that row would fail even with its expected numbers
        // unchanged.
        QVERIFY(
            grid.memberTiles + int(grid.addTile) + int(grid.removeTile) <= chat_info::kMostTiles);
    }

    // Persons get the peer card and the complaint; groups the grid, the group card, the
    // complaint and the leave card; the system conversation none of them.
    void cards_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<chat_info::Cards>("expected");
        // The flags are positional. The fourth is the complaint, the one flag that persons and
        // groups share; the second is the peer card, which groups do not get.
        QTest::newRow("person") << 0 << chat_info::Cards { false, true, false, true, false };
        QTest::newRow("group") << 1 << chat_info::Cards { true, false, true, true, true };
        QTest::newRow("system") << 2 << chat_info::Cards {};
    }
    void cards()
    {
        QFETCH(int, kind);
        QFETCH(chat_info::Cards, expected);
        // QVERIFY does not print the flags that differ; the row name tells which kind failed.
        QVERIFY(chat_info::cardsOf(kind) == expected);
    }

    void leaveAndClear()
    {
        // Ownership alone picks the text: an owner dissolves the group, while a manager leaves it
        // under the same key as a plain member.
        QCOMPARE(chat_info::leaveKeyOf({ true, false }), QStringLiteral("group.delGroup"));
        QCOMPARE(chat_info::leaveKeyOf({ false, true }), QStringLiteral("group.exitGroup"));
        QCOMPARE(chat_info::leaveKeyOf({}), QStringLiteral("group.exitGroup"));
        // Clearing as owner takes both a group and the owner flag; being a manager is not enough.
        QVERIFY(chat_info::clearsAsOwner(1, { true, false }));
        QVERIFY(!chat_info::clearsAsOwner(1, { false, true }));
        // A person chat is cleared on this device only, whatever the rights say.
        QVERIFY(!chat_info::clearsAsOwner(0, { true, false }));
        QVERIFY(!chat_info::clearsAsOwner(2, { true, false }));
    }

    void title()
    {
        const QString info = QStringLiteral("聊天信息");
        // The count is added just for a group with a known number of members. At 0, as before the
        // list has loaded, the plain title stays and no "(0)" appears.
        QCOMPARE(chat_info::titleOf(info, 1, 30), QStringLiteral("聊天信息(30)"));
        QCOMPARE(chat_info::titleOf(info, 1, 0), info);
        QCOMPARE(chat_info::titleOf(info, 0, 30), info);
    }
};

VT_TEST_GUILESS_MAIN(TestChatInfoRules)
#include "test_chat_info_rules.moc"
