// The typed answers about other people: a profile, user-search rows and forward candidates.
#include "data/model/forward_target.h"
#include "data/model/user_detail.h"
#include "data/model/user_search_result.h"
#include "test_main.h"
#include "test_text.h"

#include <QJsonDocument>
#include <QtTest>

using namespace vt;

namespace {

using vt::test::obj;

} // namespace

// QtTest runs the private slots as test functions, except that a slot ending in _data supplies the
// rows for its namesake. Columns are looked up by name at run time, so the names in addColumn,
// QFETCH and QTEST must stay identical.
class TestPeopleModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void userDetail_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<qint64>("sex");
        QTest::addColumn<bool>("isFriend");
        QTest::addColumn<QString>("friendId");

        // An empty object still gives a detail, with -1 for a sex that is missing.
        QTest::newRow("empty") << QJsonObject() << ""
                               << "" << qint64(-1) << false << "";
        // Numbers and numeric text are interchangeable here: user_id 7 becomes "7" and sex "1"
        // becomes 1. Without a friend object the friend id is the user id.
        QTest::newRow("user_id wins over id, realname over displayName")
            << obj(R"({"user_id":7,"id":"x","realname":"Ann","displayName":"A","sex":"1"})") << "7"
            << "Ann" << qint64(1) << false << "7";
        // A JSON null counts as absent, so id and displayName step in; a boolean true reads as 1.
        QTest::newRow("null keys fall back")
            << obj(R"({"user_id":null,"id":"9","realname":null,"displayName":"Bo","sex":true})")
            << "9"
            << "Bo" << qint64(1) << false << "9";
        // The fraction is cut, not rounded: 2.9 gives 2. A friend object sets isFriend, its
        // nickname outranks realname and its friend_id replaces the user id.
        QTest::newRow("nickname, friendship id")
            << obj(R"({"user_id":"7","realname":"Ann","sex":2.9,
                      "friend":{"nickname":"sis","friend_id":55}})")
            << "7"
            << "sis" << qint64(2) << true << "55";
        // An empty realname is passed over like a missing one, and a friend that is text rather
        // than an object makes no friendship.
        QTest::newRow("no name: the id; bad sex and friend")
            << obj(R"({"user_id":"7","realname":"","sex":"male","friend":"yes"})") << "7"
            << "7" << qint64(-1) << false << "7";
    }
    void userDetail()
    {
        QFETCH(QJsonObject, json);
        const UserDetail d = UserDetail::fromServerJson(json);
        QTEST(d.id(), "id");
        QTEST(d.displayName(), "displayName");
        QTEST(d.sex(), "sex");
        QTEST(d.isFriend(), "isFriend");
        QTEST(d.friendId(), "friendId");
    }

    void userDetailToContact()
    {
        const UserDetail plain = UserDetail::fromServerJson(
            obj(R"({"user_id":"7","realname":"Ann","account":"ann","avatar":"a.png",
                    "group_info":{"role":1}})"));
        QCOMPARE(plain.groupInfo().value(u"role").toInt(), 1);
        Contact c = plain.toContact();
        QCOMPARE(c.id(), u"7"_qs);
        QCOMPARE(c.displayName(), u"Ann"_qs);
        QCOMPARE(c.avatar(), u"a.png"_qs);
        QCOMPARE(c.account(), u"ann"_qs);
        QCOMPARE(c.isGroup(), qint64(0));

        // The contact book's view wins.
        c = UserDetail::fromServerJson(obj(R"({"user_id":"7","realname":"Ann","avatar":"a.png",
                    "contact_info":{"displayName":"Annie","avatar":"b.png","is_group":"0"}})"))
                .toContact();
        // Values in contact_info replace those of the profile, and extra() still holds them under
        // their server keys.
        QCOMPARE(c.displayName(), u"Annie"_qs);
        QCOMPARE(c.avatar(), u"b.png"_qs);
        QCOMPARE(c.extra().value(u"displayName").toString(), u"Annie"_qs);
    }

    void userSearch()
    {
        // Six rows go in and four come out: a missing user_id and an empty one both drop the row,
        // and the rest keep their order.
        const QList<UserSearchResult> found = parseUserSearch({
            obj(R"({"user_id":1,"realname":"A","friend":1})"),
            obj(R"({"realname":"no id"})"),
            obj(R"({"user_id":"","realname":"blank id"})"),
            obj(R"({"user_id":"2","friend":"true"})"),
            obj(R"({"user_id":"3","friend":"0"})"),
            obj(R"({"user_id":"4","friend":0.5})"),
        });
        QStringList shown;
        for (const UserSearchResult& r : found) {
            shown << r.toString();
        }
        // The friend flag is not cut to an integer as sex is: 0.5 counts as true, while the text
        // "0" is false.
        QCOMPARE(shown,
            (QStringList { u"UserSearchResult(1, A, friend=true)"_qs,
                u"UserSearchResult(2, , friend=true)"_qs, u"UserSearchResult(3, , friend=false)"_qs,
                u"UserSearchResult(4, , friend=true)"_qs }));
        // Equal values must hash alike, or hashed containers would lose them.
        QCOMPARE(qHash(found[0]), qHash(UserSearchResult(found[0])));
        QVERIFY(isBlankKeyword(u" \t\n"_qs));
        QVERIFY(!isBlankKeyword(u" a "_qs));
    }

    void forwardTargetsLeaveOut()
    {
        const QList<ListedContact> friends = ListedContact::fromServerJson(QList<QJsonObject> {
            obj(R"({"id":"u1","displayName":"One"})"), obj(R"({"id":"me"})"), obj(R"({"id":""})"),
            obj(R"({"id":"s","is_group":2})"), obj(R"({"id":"x","is_group":"x"})") });
        const QList<ListedContact> groups = ListedContact::fromServerJson(QList<QJsonObject> {
            obj(R"({"id":"group-1","is_group":1})"), obj(R"({"id":"u1","is_group":"1"})") });
        QStringList ids;
        // The kind is joined to the id because u1 is expected twice, once as a person and once as
        // a group; the id alone would not tell them apart.
        for (const ForwardTarget& t : buildForwardTargets(u"me"_qs, friends, groups)) {
            ids << t.id + u':' + QString::number(t.isGroup);
        }
        // Friends come before groups, and "me" is gone because it was passed as the user's own id.
        QCOMPARE(ids, (QStringList { u"u1:0"_qs, u"group-1:1"_qs, u"u1:1"_qs }));
        // Nothing left out but "", 2 and an is_group that is no number.
        QCOMPARE(buildForwardTargets({}, friends, {}).size(), 2);
    }
};

VT_TEST_GUILESS_MAIN(TestPeopleModels)
#include "test_people_models.moc"
