// The member list rules: reading the server's rows, search, who a text mentions, the
// management rights and the mute label.
#include "domain/chat/group_members.h"
#include "domain/chat/group_permissions.h"
#include "test_main.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace vt;

namespace {

// Role 3 is a plain member. The two zeros at the end of the member are the mute time and the mute
// days, so nobody is muted by default.
GroupMember member(const QString& id, const QString& name, qint64 role = 3, QString py = {})
{
    return GroupMember { id, name, {}, std::move(py), role, 0, 0 };
}

// JSON written with single quotes, for readability here.
QList<QJsonObject> memberRows(const char* json)
{
    QList<QJsonObject> out;
    // Each apostrophe turns into a double quote, so the values in the rows cannot contain one.
    const QByteArray text = QByteArray(json).replace('\'', '"');
    for (const QJsonValue& v : QJsonDocument::fromJson(text).array()) {
        out << v.toObject();
    }
    return out;
}

} // namespace

class TestGroupMembers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Malformed rows are left out, the rest keep the server's order; numbers read leniently.
    void parse()
    {
        // Eight rows go in and four come out. Dropped are the rows without user info, with text in
        // its place, without an id and with an empty id; a bad or missing role does not cost a row
        // its place.
        const QList<QJsonObject> input
            = memberRows("["
                         "{'role': 1, 'userInfo': {'id': 10001, 'displayName': 'Ann', 'avatar': "
                         "'https://a/1.png',"
                         "'name_py': 'ann'}, 'no_speak_time': '1700000000', 'no_speak_day': 3},"
                         "{'role': 3},"
                         "{'role': 3, 'userInfo': '10002'},"
                         "{'role': 3, 'userInfo': {'displayName': 'No id'}},"
                         "{'role': 3, 'userInfo': {'id': ''}},"
                         "{'role': '2', 'userInfo': {'id': '10003', 'displayName': 'Bo'}},"
                         "{'role': 'boss', 'userInfo': {'id': '10004'}},"
                         "{'userInfo': {'id': '10005', 'displayName': 'Me'}}"
                         "]");
        const QList<GroupMember> all = parseGroupMembers(input);
        QStringList ids;
        for (const GroupMember& m : all) {
            ids << m.id;
        }
        QCOMPARE(ids, (QStringList { u"10001"_qs, u"10003"_qs, u"10004"_qs, u"10005"_qs }));
        // The first row mixes types: the numeric id 10001 becomes text, and the mute time given as
        // text becomes a number.
        QCOMPARE(all.at(0),
            (GroupMember {
                u"10001"_qs, u"Ann"_qs, u"https://a/1.png"_qs, u"ann"_qs, 1, 1700000000, 3 }));
        QCOMPARE(all.at(1).role, 2);
        // A role that cannot be read becomes 0, as does a missing one. That value matches neither
        // owner, manager nor plain member, so it grants no rights.
        QCOMPARE(all.at(2).role, 0);
        QCOMPARE(all.at(2).displayName, QString());
        QCOMPARE(all.at(3).role, 0);
        QCOMPARE(all.at(0).toString(), u"GroupMember(10001, Ann, role=1)"_qs);

        // The optional second argument is an id to leave out, here the user's own, which takes the
        // four members to three.
        QCOMPARE(parseGroupMembers(input, u"10005"_qs).size(), 3);
        // Equality and hash cover every field.
        GroupMember other = all.at(0);
        // The mute days are the last field, so the comparison and the hash must look past the id
        // and the name to notice the change.
        other.muteDays = 4;
        QVERIFY(other != all.at(0));
        QVERIFY(qHash(other) != qHash(all.at(0)));
    }

    void search()
    {
        const QList<GroupMember> list = { member(u"1"_qs, u"Ann Lee"_qs, 3, u"annlee"_qs),
            member(u"2"_qs, u"王博"_qs, 3, u"wangbo"_qs) };
        const QList<GroupMember> same = searchMembers(list, u"   "_qs);
        // QList shares its data between copies, so equal pointers show that a blank query returned
        // the list without building a new one. constData() is used because it does not detach.
        QVERIFY(same.constData() == list.constData()); // the list itself
        // "WANG" finds the second member through the spelled-out name "wangbo", ignoring case. The
        // next query is trimmed first, and the one after it matches the shown name itself.
        QCOMPARE(searchMembers(list, u"WANG"_qs), { list.at(1) });
        QCOMPARE(searchMembers(list, u" lee "_qs), { list.at(0) });
        QCOMPARE(searchMembers(list, u"博"_qs), { list.at(1) });
        QVERIFY(searchMembers(list, u"zzz"_qs).isEmpty());
    }

    void resolve_data()
    {
        // The nameless member 9 is matched by a bare "@", so it turns up in every row whose text
        // has one. The ids come back in the order of the picked list.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ids");
        // Picked: Ann (1), Anna (2), everybody (0), a member without a name (9).
        QTest::newRow("picked and kept") << u"@Ann hi"_qs << QStringList { u"1"_qs, u"9"_qs };
        QTest::newRow("at the end") << u"hi @Ann"_qs << QStringList { u"1"_qs, u"9"_qs };
        // A shorter picked name inside a longer mention counts too.
        QTest::newRow("longer name holds the shorter")
            << u"@Anna"_qs << QStringList { u"1"_qs, u"2"_qs, u"9"_qs };
        // "@Annie" begins with "@Ann", so 1 is found although the text goes on. It does not
        // contain "@Anna", so 2 is not.
        QTest::newRow("name runs on") << u"@Annie hi"_qs << QStringList { u"1"_qs, u"9"_qs };
        QTest::newRow("twice, once") << u"@Ann @Ann again"_qs << QStringList { u"1"_qs, u"9"_qs };
        // Anna is written first, yet 1 precedes 2: the order follows the picked members, not the
        // text. The row above shows that a repeated name gives its id once.
        QTest::newRow("member order")
            << u"@Anna and @Ann"_qs << QStringList { u"1"_qs, u"2"_qs, u"9"_qs };
        // A member who was picked but whose mention was deleted from the text is dropped. With no
        // "@" left, even the nameless one goes.
        QTest::newRow("deleted") << u"hi there"_qs << QStringList {};
        // The entry for everybody has the id "0" and is matched by its label like any other name.
        QTest::newRow("everybody")
            << u"@All members meeting"_qs << QStringList { u"0"_qs, u"9"_qs };
        QTest::newRow("empty name matches any at")
            << u"mail me @ home"_qs << QStringList { u"9"_qs };
        QTest::newRow("line break") << u"@Ann\nhi"_qs << QStringList { u"1"_qs, u"9"_qs };
    }
    // Mentions need no blank after the name: the name runs straight into the text or into
    // punctuation of any language.
    void resolveWithoutBlank_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("han text follows") << u"@张三你好"_qs << QStringList { u"1"_qs };
        QTest::newRow("full-width comma") << u"@张三，你好"_qs << QStringList { u"1"_qs };
        QTest::newRow("ascii comma") << u"@张三,hi"_qs << QStringList { u"1"_qs };
        QTest::newRow("both, no blanks")
            << u"@张三丰@张三！"_qs << QStringList { u"1"_qs, u"2"_qs };
        // The name has to follow the "@" directly; a blank between them breaks the mention.
        QTest::newRow("at alone") << u"@ 张三"_qs << QStringList {};
        QTest::newRow("no at") << u"张三你好"_qs << QStringList {};
    }
    void resolveWithoutBlank()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, ids);
        // The first name is the beginning of the second. So "@张三你好" must give just 1, while "@张三丰"
        // holds both names.
        const QList<GroupMember> picked
            = { member(u"1"_qs, u"张三"_qs), member(u"2"_qs, u"张三丰"_qs) };
        QCOMPARE(resolveAt(text, picked), ids);
    }
    void resolve()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, ids);
        const QList<GroupMember> picked = { member(u"1"_qs, u"Ann"_qs), member(u"2"_qs, u"Anna"_qs),
            GroupMember::allMembers(u"All members"_qs), member(u"9"_qs, QString()) };
        QCOMPARE(resolveAt(text, picked), ids);
        // With nobody picked, a typed "@name" mentions no one: the text alone is not enough.
        QVERIFY(resolveAt(text, {}).isEmpty());
    }

    void permissions()
    {
        const GroupMember owner = member(u"1"_qs, u"O"_qs, 1);
        const GroupMember manager = member(u"2"_qs, u"M"_qs, 2);
        const GroupMember plain = member(u"3"_qs, u"P"_qs, 3);
        const GroupMember unknown = member(u"4"_qs, u"U"_qs, 0);
        // The id "2" appears twice, first as manager and then as owner. The first entry decides,
        // so the second must not raise the rights.
        const QList<GroupMember> list
            = { owner, manager, plain, unknown, member(u"2"_qs, u"M"_qs, 1) };
        QCOMPARE(groupPermissionsOf(list, u"1"_qs), (GroupPermissions { true, false }));
        QCOMPARE(
            groupPermissionsOf(list, u"2"_qs), (GroupPermissions { false, true })); // first entry
        // An empty or unlisted id has no rights.
        QCOMPARE(groupPermissionsOf(list, QString()), GroupPermissions {});
        QCOMPARE(groupPermissionsOf(list, u"99"_qs), GroupPermissions {});
        QCOMPARE(GroupPermissions({ true, false }).toString(),
            u"GroupPermissions(owner=true manager=false)"_qs);

        const GroupPermissions asOwner { true, false };
        const GroupPermissions asManager { false, true };
        // The arguments are the member acted on, the user's own id and the user's rights. An owner
        // gets all four actions on a manager.
        QCOMPARE(memberActionsOf(manager, u"1"_qs, asOwner),
            (MemberActionFlags { true, true, true, true }));
        // A manager can do nothing to the owner.
        QCOMPARE(memberActionsOf(owner, u"2"_qs, asManager), MemberActionFlags {});
        QCOMPARE(memberActionsOf(plain, u"2"_qs, asManager),
            (MemberActionFlags { false, false, false, true }));
        // The user is 9 here, so this is a manager facing another manager; just the fourth action
        // is open, the same as for a plain member.
        QCOMPARE(memberActionsOf(manager, u"9"_qs, asManager),
            (MemberActionFlags { false, false, false, true }));
        QVERIFY(!canOpenMemberOptions(manager, u"2"_qs, asManager)); // never oneself
        // Even the owner gets no options for a member whose role is unknown, and a user without
        // rights gets none at all.
        QVERIFY(!canOpenMemberOptions(unknown, u"1"_qs, asOwner));
        QVERIFY(!canOpenMemberOptions(plain, u"3"_qs, GroupPermissions {}));
    }

    void muteLabel()
    {
        // Built in local time, the zone the label is written in: 08:05 plus 3600 seconds must read
        // 09:05 on the same day.
        const QDateTime now(QDate(2026, 3, 7), QTime(8, 5));
        const qint64 nowMs = now.toMSecsSinceEpoch();
        const qint64 inAnHour = now.addSecs(3600).toMSecsSinceEpoch();
        QCOMPARE(noSpeakExpiryLabel(inAnHour, nowMs), u"03-07 09:05"_qs);
        // The expiry may come in seconds or in milliseconds, while the current time is passed in
        // milliseconds. Both forms of the same moment must give the same label.
        QCOMPARE(noSpeakExpiryLabel(inAnHour / 1000, nowMs), u"03-07 09:05"_qs);
        // A mute that has run out has no label, whether it ended one second ago in milliseconds or
        // 60 seconds ago in seconds.
        QCOMPARE(noSpeakExpiryLabel(nowMs - 1000, nowMs), QString());
        QCOMPARE(noSpeakExpiryLabel(nowMs / 1000 - 60, nowMs), QString());
        // Zero and negative values mean that there is no mute to show.
        QCOMPARE(noSpeakExpiryLabel(0, nowMs), QString());
        QCOMPARE(noSpeakExpiryLabel(-5, nowMs), QString());
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file,
// and it has to come after the class.
VT_TEST_GUILESS_MAIN(TestGroupMembers)
#include "test_group_members.moc"
