/*
 * Pins down how contacts are put under index letters, sectioned, searched and split into group
 * tabs. The functions under test are plain ones taking contacts or lists, so the cases build small
 * contacts with two helpers and mostly compare ids. The letter chosen for a contact drives both
 * the sections and the group order, so its table of edge cases comes first.
 */
#include "domain/contacts/contact_index.h"
#include "domain/contacts/group_tabs.h"
#include "test_main.h"

#include <QtTest>

Q_DECLARE_METATYPE(vt::Contact)

using namespace vt;

namespace {

Contact person(const QString& id, const QString& displayName, const QString& index = {},
    const QString& namePy = {}, const QString& realname = {}, const QString& account = {})
{
    // The fifth argument is 0 here and 1 in group(), which keeps groups out of friendCount().
    return Contact(id, displayName, realname, {}, 0, index, namePy, account, 0, 0, {}, {});
}

Contact group(const QString& id, const QString& name, qint64 role, const QString& ownerId,
    const QString& namePy = {})
{
    return Contact(id, name, {}, {}, 1, {}, namePy, {}, 0, role, ownerId, {});
}

QStringList idsOf(const QList<Contact>& contacts)
{
    QStringList ids;
    for (const Contact& c : contacts) {
        ids << c.id();
    }
    return ids;
}

} // namespace

class TestContactIndex : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void indexLetter_data()
    {
        QTest::addColumn<Contact>("contact");
        QTest::addColumn<QString>("letter");
        // An index of # once trimmed settles the matter, whereas a digit there is passed over, as
        // the rows with index 3 show.
        QTest::newRow("index # wins over a Latin name") << person("1", "Anna", "  #  ") << "#";
        QTest::newRow("index letter") << person("2", "Zed", "b") << "B";
        QTest::newRow("pinyin before name") << person("3", "Anna", "", "zhangsan") << "Z";
        QTest::newRow("digit index, blanks before name") << person("4", "  bob", "3") << "B";
        // The fields are tried in turn: index 3 is no letter, the pinyin is empty, the name is not
        // Latin, so the real name gives L.
        QTest::newRow("Chinese name, real name Li") << person("5", "李四", "3", "", "Li") << "L";
        QTest::newRow("Chinese names only") << person("6", "张三", "", "", "李四") << "#";
        QTest::newRow("nothing at all") << person("7", "") << "#";
        QTest::newRow("accented letter is not basic Latin") << person("8", "Émile") << "#";
        // Upper-casing comes before the A to Z check: ß becomes SS and its first letter counts,
        // while É stays outside the range.
        QTest::newRow("sharp s upper-cases to S") << person("9", "ßeta") << "S";
        QTest::newRow("full-width letter") << person("10", "Ａnna") << "#";
        QTest::newRow("blank pinyin falls through") << person("11", "Li", "", "   ") << "L";
        QTest::newRow("dotless i upper-cases to I") << person("12", "ıpek") << "I";
        QTest::newRow("tabs and line breaks before a name") << person("13", "\t\nxu") << "X";
        QTest::newRow("index letter between blanks") << person("14", "Anna", " c ") << "C";
        QTest::newRow("digit first, not the letter after it") << person("15", "1abc") << "#";
        // The first character takes two UTF-16 units, neither within A to Z, and the b after it is
        // not considered. The literal is split because b and c would otherwise be read as more hex
        // digits of the escape.
        QTest::newRow("a letter outside the basic plane") << person("16",
            QString::fromUtf8("\xF0\x9D\x90\x80"
                              "bc")) << "#";
    }
    void indexLetter()
    {
        QFETCH(Contact, contact);
        QFETCH(QString, letter);
        QCOMPARE(contactIndexLetter(contact), letter);
    }

    void letterOrder()
    {
        QStringList letters { "#", "B", "A", "Z", "#" };
        std::sort(letters.begin(), letters.end(),
            [](const QString& a, const QString& b) { return compareIndexLetters(a, b) < 0; });
        QCOMPARE(letters, QStringList({ "A", "B", "Z", "#", "#" }));
        // Equal letters must compare as 0, since std::sort needs a comparator that does not put an
        // element before its equal.
        QCOMPARE(compareIndexLetters("#", "#"), 0);
        QVERIFY(compareIndexLetters("#", "Z") > 0);
        QVERIFY(compareIndexLetters("A", "#") < 0);
    }

    // Sections in letter order, "#" last, each in the order the contacts came.
    void sections()
    {
        QVERIFY(groupByIndex({}).isEmpty());
        const QList<Contact> friends { person("b1", "Bea"), person("h1", "张三"),
            person("a1", "Al"), person("b2", "Bo"), person("h2", "  "), person("a2", "Ann") };
        const QList<ContactGroup> groups = groupByIndex(friends);
        QCOMPARE(indexBarLetters(groups), QStringList({ "A", "B", "#" }));
        QCOMPARE(idsOf(groups.at(0).contacts), QStringList({ "a1", "a2" }));
        QCOMPARE(idsOf(groups.at(1).contacts), QStringList({ "b1", "b2" }));
        QCOMPARE(idsOf(groups.at(2).contacts), QStringList({ "h1", "h2" }));
        QCOMPARE(groups.at(1).toString(), QStringLiteral("ContactGroup(B, 2)"));
        // The same sections as positions in the input.
        const ContactIndexOrder order = orderByIndex(friends);
        QCOMPARE(order.letters, QStringList({ "A", "B", "#" }));
        // Each start is an offset into positions, and a section runs to the next start: B covers
        // offsets 2 and 3, which hold inputs 0 and 3, Bea and Bo.
        QCOMPARE(order.starts, QList<qsizetype>({ 0, 2, 4 }));
        QCOMPARE(order.positions, QList<qsizetype>({ 2, 5, 0, 3, 1, 4 }));
        QVERIFY(orderByIndex({}).positions.isEmpty());
        QList<Contact> mixed = friends;
        mixed << group("g", "Team", 3, {});
        QCOMPARE(friendCount(mixed), 6);
    }

    void search()
    {
        const QList<Contact> all { person("1", "Zhang", "", "zhangsan"),
            person("2", "王五", "", "wangwu", "", "ZHAcc"), person("3", "Li", "", "", "Real"),
            person("4", "x", "", "", "", "") };
        // Same list back (no copy) for a blank keyword.
        const QList<Contact> same = searchContacts(all, QStringLiteral("   "));
        // QList shares its buffer between copies, so equal data pointers prove that nothing was
        // copied.
        QCOMPARE(same.constData(), all.constData());
        // The keyword is trimmed and case is ignored: zha finds Zhang by name and the second
        // contact by its account ZHAcc.
        QCOMPARE(idsOf(searchContacts(all, QStringLiteral("  ZHA "))), QStringList({ "1", "2" }));
        QCOMPARE(idsOf(searchContacts(all, QStringLiteral("real"))), QStringList({ "3" }));
        QCOMPARE(idsOf(searchContacts(all, QStringLiteral("王"))), QStringList({ "2" }));
        QVERIFY(searchContacts(all, QStringLiteral("nobody")).isEmpty());
    }

    // The created tab goes by the owner id, not the stored role; sorting is stable with "#"
    // last; a keyword searches every tab.
    void groupTabsAndOrder()
    {
        const QString me = QStringLiteral("10001");
        const QList<Contact> groups { group("g1", "Beta", 3, me), group("g2", "产品", 2, "x"),
            group("g3", "Alpha", 1, "x"), group("g4", "Bravo", 3, "y"),
            group("g5", "Apex", 2, me, "apex") };
        // Tabs may overlap: g5 has role 2 and belongs to me, so it is both created and managed,
        // and g1 with role 3 is both created and joined.
        QCOMPARE(idsOf(filterGroups(groups, GroupTab::Created, me)), QStringList({ "g1", "g5" }));
        QCOMPARE(idsOf(filterGroups(groups, GroupTab::Managed, me)), QStringList({ "g2", "g5" }));
        QCOMPARE(idsOf(filterGroups(groups, GroupTab::Joined, me)), QStringList({ "g1", "g4" }));
        QVERIFY(filterGroups(groups, GroupTab::Created, {}).isEmpty());
        QCOMPARE(filterGroups(groups, GroupTab::All, me).constData(), groups.constData());
        QCOMPARE(idsOf(sortGroups(groups)), QStringList({ "g3", "g5", "g1", "g4", "g2" }));
        QCOMPARE(
            idsOf(visibleGroups(groups, {}, me, GroupTab::Created)), QStringList({ "g5", "g1" }));
        // The trimmed keyword b matches Beta and Bravo although neither is in the Managed tab.
        QCOMPARE(idsOf(visibleGroups(groups, QStringLiteral(" b "), me, GroupTab::Managed)),
            QStringList({ "g1", "g4" }));
        QCOMPARE(groupTabText(GroupTab::Managed), QStringLiteral("GroupTab.managed"));
    }
};

VT_TEST_MAIN(TestContactIndex)
#include "test_contact_index.moc"
