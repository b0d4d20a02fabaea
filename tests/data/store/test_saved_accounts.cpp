/*
 * Checks how the saved-account list is ordered, bounded, updated and read back. Cases that need a
 * store build their own StoreFixture, fetch SavedAccountsStore from its container and run the
 * store's asynchronous operations to completion with await before looking at the result. Where
 * persistence matters, the fixture is restarted and the store is fetched again, so the list has to
 * come from storage. A slot with a matching _data method runs once for each row of that table.
 */
#include "data/store/saved_accounts_store.h"
#include "test_main.h"

#include "await.h"
#include "core/util/json.h"
#include "store_fixture.h"

#include <QtTest>

using namespace vt;

namespace {

// Derives the token from the id, so "u1" gives "tok-u1" and a test can search stored data for a
// token it knows.
SavedAccount account(const QString& id, qint64 usedAt, QStringList clientIds = {})
{
    SavedAccount a;
    a.user = UserInfo::fromJson(QJsonObject { { QStringLiteral("user_id"), id } });
    a.authToken = QStringLiteral("tok-") + id;
    a.clientIds = std::move(clientIds);
    a.usedAt = usedAt;
    return a;
}

// Keeps the list order, so one comparison checks membership, order and the absence of duplicates
// together.
QStringList ids(const QList<SavedAccount>& list)
{
    QStringList out;
    for (const auto& a : list) {
        out.append(a.user.userId);
    }
    return out;
}

} // namespace

class TestSavedAccounts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Start from the remembered "a:usedAt,b:usedAt,..." list, upsert one, expect the ids.
    void upsert_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("usedAt");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("into empty") << ""
                                    << "a" << 5LL << QStringList { "a" };
        // Order follows usedAt and not insertion: the times 3, 2 and 1 give b, c, a.
        QTest::newRow("newest first") << "a:1,b:3"
                                      << "c" << 2LL << QStringList { "b", "c", "a" };
        // The list holds at most three accounts. Adding d at 40 to 10, 20 and 30 drops a, which
        // has the smallest usedAt.
        QTest::newRow("fourth evicts the oldest") << "a:10,b:20,c:30"
                                                  << "d" << 40LL << QStringList { "d", "c", "b" };
        // Here d has the smallest time, 1, yet the account just added must stay. The oldest of the
        // others, a at 10, goes instead, and d sorts last.
        QTest::newRow("fourth never evicts itself") << "a:10,b:20,c:30"
                                                    << "d" << 1LL << QStringList { "c", "b", "d" };
        // a and b tie at 10, and a is the one dropped, so the choice is fixed even when the times
        // are equal.
        QTest::newRow("tie evicts the first in the list")
            << "a:10,b:10,c:30"
            << "d" << 40LL << QStringList { "d", "c", "b" };
        // Replacing a does not count as a fourth account, so nothing is dropped. Its new time, 50,
        // moves it to the front.
        QTest::newRow("existing replaced, no duplicate")
            << "a:10,b:20,c:30"
            << "a" << 50LL << QStringList { "a", "c", "b" };
        QTest::newRow("empty id stores nothing") << "a:10"
                                                 << "" << 50LL << QStringList { "a" };
    }
    void upsert()
    {
        QFETCH(QString, start);
        QFETCH(QString, id);
        QFETCH(qint64, usedAt);
        QFETCH(QStringList, expected);
        StoreFixture f;
        auto& s = f.container->get<SavedAccountsStore>();
        // The start list goes through upsert as well. SkipEmptyParts matters for the empty start:
        // without it, split would return one empty part, and kv[1] would be out of range.
        for (const QString& part : start.split(u',', Qt::SkipEmptyParts)) {
            const auto kv = part.split(u':');
            QVERIFY(vt::test::await(s.upsert(account(kv[0], kv[1].toLongLong()))));
        }
        // Read after the start list is in, because those upserts raise the version too.
        const int before = s.version();
        QVERIFY(vt::test::await(s.upsert(account(id, usedAt))));
        QCOMPARE(ids(s.accounts()), expected);
        // The version must grow for a real change and stay put for an empty id, although upsert
        // reports success in both cases.
        QCOMPARE(s.version() > before, !id.isEmpty());
        // What was written reads back the same.
        f.restart();
        QCOMPARE(ids(f.container->get<SavedAccountsStore>().accounts()), expected);
    }

    void storedOnlyInTheVault()
    {
        StoreFixture f;
        auto& s = f.container->get<SavedAccountsStore>();
        vt::test::await(s.upsert(account(QStringLiteral("u1"), 1)));
        // Finding the token in the vault first gives the next check its meaning: its absence from
        // the ini bytes cannot come from nothing having been written.
        QVERIFY(f.vault->contents()
                    .value(QStringLiteral("savedAccounts"))
                    .contains(QStringLiteral("tok-u1")));
        QVERIFY(!f.iniBytes().contains("tok-u1"));
    }

    void rememberClientId_data()
    {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QString>("add");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("writes");
        QTest::newRow("append") << QStringList { "c1" } << "c2" << QStringList { "c1", "c2" }
                                << true;
        // At most six client ids are kept, oldest first. Adding 7 to 1..6 drops 1 from the front.
        QTest::newRow("seventh drops the oldest")
            << QStringList { "1", "2", "3", "4", "5", "6" } << "7"
            << QStringList { "2", "3", "4", "5", "6", "7" } << true;
        // A known id is not moved to the end either: c1 stays in front of c2, and no write takes
        // place.
        QTest::newRow("repeated id changes nothing")
            << QStringList { "c1", "c2" } << "c1" << QStringList { "c1", "c2" } << false;
        QTest::newRow("empty id changes nothing")
            << QStringList { "c1" } << "" << QStringList { "c1" } << false;
    }
    void rememberClientId()
    {
        QFETCH(QStringList, start);
        QFETCH(QString, add);
        QFETCH(QStringList, expected);
        QFETCH(bool, writes);
        StoreFixture f;
        auto& s = f.container->get<SavedAccountsStore>();
        vt::test::await(s.upsert(account(QStringLiteral("u"), 7, start)));
        // The upsert above writes to the vault too, so the count is taken after it.
        const int writesBefore = f.vault->writeCount();
        QVERIFY(vt::test::await(s.rememberClientId(QStringLiteral("u"), add)));
        QCOMPARE(s.byId(QStringLiteral("u"))->clientIds, expected);
        // Remembering a client id must not count as using the account, or it would change the
        // account's place in the list.
        QCOMPARE(s.byId(QStringLiteral("u"))->usedAt, 7);
        QCOMPARE(f.vault->writeCount() > writesBefore, writes);
    }

    // For an unknown id all three operations still report success, but no account is created and
    // the version does not move.
    void unknownIdsChangeNothing()
    {
        StoreFixture f;
        auto& s = f.container->get<SavedAccountsStore>();
        vt::test::await(s.upsert(account(QStringLiteral("u"), 7)));
        const int version = s.version();
        QVERIFY(vt::test::await(s.rememberClientId(QStringLiteral("x"), QStringLiteral("c"))));
        QVERIFY(vt::test::await(s.touch(QStringLiteral("x"))));
        QVERIFY(vt::test::await(s.remove(QStringLiteral("x"))));
        QCOMPARE(s.version(), version);
        QCOMPARE(s.accounts().size(), 1);
    }

    void touchMovesToFrontAndRemoveDrops()
    {
        StoreFixture f;
        auto& s = f.container->get<SavedAccountsStore>();
        vt::test::await(s.upsert(account(QStringLiteral("a"), 100)));
        vt::test::await(s.upsert(account(QStringLiteral("b"), 200)));
        // touch takes its time from the fixture's clock. 300 is later than b's 200, so a moves
        // ahead of b.
        f.clock->setNow(300);
        vt::test::await(s.touch(QStringLiteral("a")));
        QCOMPARE(ids(s.accounts()), (QStringList { "a", "b" }));
        QCOMPARE(s.byId(QStringLiteral("a"))->usedAt, 300);
        vt::test::await(s.remove(QStringLiteral("a")));
        QCOMPARE(ids(s.accounts()), QStringList { "b" });
        QVERIFY(!s.byId(QStringLiteral("a")));
    }

    // The match is exact and respects case: c1 is found once an account carries it, while C1 and
    // an empty id are not.
    void isOwnClientId()
    {
        StoreFixture f;
        auto& s = f.container->get<SavedAccountsStore>();
        QVERIFY(!s.isOwnClientId(QStringLiteral("c1")));
        vt::test::await(s.upsert(account(QStringLiteral("a"), 1, { QStringLiteral("c1") })));
        QVERIFY(s.isOwnClientId(QStringLiteral("c1")));
        QVERIFY(!s.isOwnClientId(QStringLiteral("C1")));
        QVERIFY(!s.isOwnClientId(QString()));
    }

    void readingStoredList_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("malformed") << "[{" << QStringList {};
        QTest::newRow("object, not list") << R"({"user":{}})" << QStringList {};
        // Of the six entries only the last two yield an id. b comes from the "id" key with the
        // text time "5", a has 9, so a sorts first.
        QTest::newRow("skips non-objects and empty ids")
            << R"([1,"x",{"user":{"user_id":""}},{"user":"nope"},{"user":{"id":"b"},"usedAt":"5"},{"user":{"user_id":"a"},"usedAt":9}])"
            << QStringList { "a", "b" };
        // 1.5 and "soon" count as 0 and "2" as 2, so n leads. f and t tie at 0 and keep their
        // stored order.
        QTest::newRow("fraction and text read as 0, sort last")
            << R"([{"user":{"user_id":"f"},"usedAt":1.5},{"user":{"user_id":"t"},"usedAt":"soon"},{"user":{"user_id":"n"},"usedAt":"2"}])"
            << QStringList { "n", "f", "t" };
    }
    void readingStoredList()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, expected);
        StoreFixture f;
        // Put in place before the store is first fetched, so the text is there when the store
        // reads its list.
        f.put(QStringLiteral("savedAccounts"), stored);
        auto& s = f.container->get<SavedAccountsStore>();
        QCOMPARE(ids(s.accounts()), expected);
        QCOMPARE(f.store().getString(QStringLiteral("savedAccounts")), stored); // not written back
    }

    // Unparsable text reads as an empty list and must not block later writes: the next upsert
    // replaces it with a valid array of one.
    void malformedListIsOverwrittenByNextWrite()
    {
        StoreFixture f;
        f.put(QStringLiteral("savedAccounts"), QStringLiteral("not json"));
        auto& s = f.container->get<SavedAccountsStore>();
        QVERIFY(s.isEmpty());
        vt::test::await(s.upsert(account(QStringLiteral("a"), 1)));
        const auto list
            = json::decodeArray(f.store().getString(QStringLiteral("savedAccounts"))->toUtf8());
        // QVERIFY returns from the slot on failure, so the size below is not read from an empty
        // optional.
        QVERIFY(list.has_value());
        QCOMPARE(list->size(), 1);
    }

    // Reads a loosely typed record: the numeric id 8 becomes "8", the client id 5 becomes "5", the
    // empty client id is dropped, and the text "12" becomes 12.
    void recordRoundTrip()
    {
        const QJsonObject stored { { QStringLiteral("user"),
                                       QJsonObject { { QStringLiteral("id"), 8 },
                                           { QStringLiteral("account"), QStringLiteral("  ") } } },
            { QStringLiteral("clientIds"), QJsonArray { QStringLiteral("c"), QString(), 5 } },
            { QStringLiteral("usedAt"), QStringLiteral("12") } };
        const SavedAccount a = SavedAccount::fromJson(stored);
        QCOMPARE(a.user.userId, QStringLiteral("8"));
        QCOMPARE(a.authToken, QString());
        QCOMPARE(a.clientIds, (QStringList { "c", "5" }));
        QCOMPARE(a.usedAt, 12);
        QCOMPARE(a.vantorellId(), QStringLiteral("8")); // blank account text
        const SavedAccount signedOut = a.copyWith(QString());
        QCOMPARE(SavedAccount::fromJson(signedOut.toJson()).clientIds, a.clientIds);
        // raw must come back equal, so saving an account does not replace the user object it was
        // read from with a tidied one.
        QCOMPARE(SavedAccount::fromJson(a.toJson()).user.raw, a.user.raw);
    }

    void operationsKeepEachOthersChanges()
    {
        StoreFixture f;
        auto& s = f.container->get<SavedAccountsStore>();
        // Started one after another without waiting: none loses the other's change.
        auto t1 = s.upsert(account(QStringLiteral("a"), 1));
        auto t2 = s.upsert(account(QStringLiteral("b"), 2));
        // This depends on the account added by t1. Run against the list as it was before t1, it
        // would find a unknown, change nothing and still report success.
        auto t3 = s.rememberClientId(QStringLiteral("a"), QStringLiteral("c"));
        QVERIFY(vt::test::await(std::move(t1)) && vt::test::await(std::move(t2))
            && vt::test::await(std::move(t3)));
        // Reading after a restart checks what the overlapping writes left in storage, not just the
        // list in memory.
        f.restart();
        auto& again = f.container->get<SavedAccountsStore>();
        QCOMPARE(ids(again.accounts()), (QStringList { "b", "a" }));
        QCOMPARE(again.byId(QStringLiteral("a"))->clientIds, QStringList { "c" });
    }
};

VT_TEST_GUILESS_MAIN(TestSavedAccounts)
#include "test_saved_accounts.moc"
