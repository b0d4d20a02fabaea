#include "data/store/cleared_chats_store.h"
#include "data/store/hidden_conversations_notifier.h"
#include "data/store/manual_unread_notifier.h"
#include "data/store/recent_emoji_notifier.h"
#include "test_main.h"

#include "await.h"
#include "core/util/json.h"
#include "store_fixture.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace vt;

namespace {

QStringList range(const QString& prefix, int from, int count)
{
    QStringList out;
    for (int i = from; i < from + count; ++i) {
        out.append(prefix + QString::number(i));
    }
    return out;
}

QStringList letters(const QString& s)
{
    QStringList out;
    for (QChar c : s) {
        out.append(QString(c));
    }
    return out;
}

QStringList storedList(const StoreFixture& f, const QString& key)
{
    QStringList out;
    const auto list = json::decodeArray(f.store().getString(key).value_or(QString()).toUtf8());
    for (const auto& v : list.value_or(QJsonArray())) {
        out.append(v.toString());
    }
    return out;
}

} // namespace

class TestLocalLists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void markKeepsNewestIds()
    {
        StoreFixture f;
        auto& s = f.container->get<ClearedChatsStore>();
        QVERIFY(
            vt::test::await(s.mark(QStringLiteral("c"), range(QStringLiteral("a"), 0, 2000), 10)));
        QVERIFY(
            vt::test::await(s.mark(QStringLiteral("c"), range(QStringLiteral("b"), 0, 2000), 20)));
        const auto m = s.markOf(QStringLiteral("c")).value();
        QCOMPARE(m.ids().size(), 3000);
        QCOMPARE(m.ids().first(), QStringLiteral("a1000"));
        QCOMPARE(m.ids().last(), QStringLiteral("b1999"));
        QVERIFY(!s.hides(QStringLiteral("c"), QStringLiteral("a999")));
        QVERIFY(s.hides(QStringLiteral("c"), QStringLiteral("a1000")));
        f.restart();
        const auto again
            = f.container->get<ClearedChatsStore>().markOf(QStringLiteral("c")).value();
        QCOMPARE(again.ids(), m.ids());
        QCOMPARE(again.lastSendTime(), 20);
    }

    void markRepeatedIdsKeepTheirPlace()
    {
        StoreFixture f;
        auto& s = f.container->get<ClearedChatsStore>();
        vt::test::await(s.mark(QStringLiteral("c"), { "1", "2" }, 0));
        vt::test::await(s.mark(QStringLiteral("c"), { "3", "1", "3" }, 0));
        QCOMPARE(s.markOf(QStringLiteral("c"))->ids(), (QStringList { "1", "2", "3" }));
        vt::test::await(s.mark(QString(), { "9" }, 5));
        QCOMPARE(s.size(), 1);
    }

    void lastSendTime_data()
    {
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("second");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("older keeps stored") << 500LL << 100LL << 500LL;
        QTest::newRow("newer replaces") << 500LL << 900LL << 900LL;
        QTest::newRow("equal") << 500LL << 500LL << 500LL;
    }
    void lastSendTime()
    {
        QFETCH(qint64, first);
        QFETCH(qint64, second);
        QFETCH(qint64, expected);
        StoreFixture f;
        auto& s = f.container->get<ClearedChatsStore>();
        vt::test::await(s.mark(QStringLiteral("c"), { "1" }, first));
        vt::test::await(s.mark(QStringLiteral("c"), { "2" }, second));
        QCOMPARE(s.markOf(QStringLiteral("c"))->lastSendTime(), expected);
    }

    void hidesAndPreview_data()
    {
        QTest::addColumn<qint64>("markTime");
        QTest::addColumn<QString>("conversation");
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<qint64>("lastMessageTime");
        QTest::addColumn<bool>("hides");
        QTest::addColumn<bool>("hidesPreview");
        QTest::newRow("same id and time") << 700LL << "c"
                                          << "m1" << 700LL << true << true;
        QTest::newRow("id differs in case") << 700LL << "c"
                                            << "M1" << 700LL << false << true;
        QTest::newRow("newer message") << 700LL << "c"
                                       << "m2" << 701LL << false << false;
        QTest::newRow("time 0 never hides preview") << 0LL << "c"
                                                    << "" << 0LL << false << false;
        QTest::newRow("other conversation") << 700LL << "d"
                                            << "m1" << 700LL << false << false;
    }
    void hidesAndPreview()
    {
        QFETCH(qint64, markTime);
        QFETCH(QString, conversation);
        QFETCH(QString, messageId);
        QFETCH(qint64, lastMessageTime);
        QFETCH(bool, hides);
        QFETCH(bool, hidesPreview);
        StoreFixture f;
        auto& s = f.container->get<ClearedChatsStore>();
        vt::test::await(s.mark(QStringLiteral("c"), { "m1" }, markTime));
        QCOMPARE(s.hides(conversation, messageId), hides);
        QCOMPARE(s.hidesPreview(conversation, lastMessageTime), hidesPreview);
        const ClearedChatMarks copy = s.snapshot();
        QCOMPARE(copy.hides(conversation, messageId), hides);
        QCOMPARE(copy.hidesPreview(conversation, lastMessageTime), hidesPreview);
    }

    // A snapshot keeps the marks of its moment while the store changes, also when it is read
    // on another thread meanwhile (as the list sync does on the database worker).
    void snapshotKeepsItsMarks()
    {
        StoreFixture f;
        auto& s = f.container->get<ClearedChatsStore>();
        vt::test::await(s.mark(QStringLiteral("c"), { "m1" }, 700));
        const ClearedChatMarks copy = s.snapshot();
        std::atomic<bool> stop = false;
        std::atomic<int> wrong = 0;
        std::thread reader([&] {
            while (!stop) {
                if (!copy.hidesPreview(QStringLiteral("c"), 700) || copy.size() != 1
                    || copy.hidesPreview(QStringLiteral("d"), 5)) {
                    ++wrong;
                }
            }
        });
        for (int i = 0; i < 50; ++i) {
            vt::test::await(s.mark(QStringLiteral("c"), { QStringLiteral("n%1").arg(i) }, 800 + i));
            vt::test::await(s.mark(QStringLiteral("d"), { "x" }, 5));
            vt::test::await(s.clearAll());
        }
        stop = true;
        reader.join();
        QCOMPARE(wrong.load(), 0);
        QCOMPARE(copy.markOf(QStringLiteral("c"))->ids(), QStringList { "m1" });
        QCOMPARE(s.snapshot().size(), 0);
    }

    void readingStoredMarks_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("conversations");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<qint64>("last");
        QTest::newRow("malformed") << "{" << QStringList {} << QStringList {} << 0LL;
        QTest::newRow("list") << "[]" << QStringList {} << QStringList {} << 0LL;
        QTest::newRow("mixed")
            << R"({"a":5,"b":{"ids":"x","lastSendTime":"soon"},"c":{"ids":[1,"m"],"lastSendTime":"42"}})"
            << QStringList { "b", "c" } << QStringList { "1", "m" } << 42LL;
    }
    void readingStoredMarks()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, conversations);
        QFETCH(QStringList, ids);
        QFETCH(qint64, last);
        StoreFixture f;
        f.put(QStringLiteral("clearedChats"), stored);
        auto& s = f.container->get<ClearedChatsStore>();
        QCOMPARE(s.size(), conversations.size());
        for (const QString& c : conversations) {
            QVERIFY(s.markOf(c).has_value());
        }
        if (!conversations.isEmpty()) {
            QCOMPARE(s.markOf(QStringLiteral("b"))->ids(), QStringList {});
            QCOMPARE(s.markOf(QStringLiteral("b"))->lastSendTime(), 0);
            QCOMPARE(s.markOf(QStringLiteral("c"))->ids(), ids);
            QCOMPARE(s.markOf(QStringLiteral("c"))->lastSendTime(), last);
        }
        // Nothing is written back until the next change, which replaces malformed text.
        QCOMPARE(f.store().getString(QStringLiteral("clearedChats")), stored);
        vt::test::await(s.mark(QStringLiteral("z"), { "1" }, 1));
        QVERIFY(f.store().getJson(QStringLiteral("clearedChats")).has_value());
    }

    void clearAllMarks()
    {
        StoreFixture f;
        auto& s = f.container->get<ClearedChatsStore>();
        QSignalSpy spy(&s, &ClearedChatsStore::changed);
        QVERIFY(vt::test::await(s.clearAll()));
        QCOMPARE(spy.count(), 0);
        vt::test::await(s.mark(QStringLiteral("c"), { "1" }, 1));
        QVERIFY(vt::test::await(s.clearAll()));
        QCOMPARE(s.size(), 0);
        f.restart();
        QCOMPARE(f.container->get<ClearedChatsStore>().size(), 0);
    }

    // Operations on "a".."z" ids: +x adds, -x removes one, * empties. Expected set and writes.
    void idSets_data()
    {
        QTest::addColumn<QString>("ops");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("writes");
        QTest::newRow("insertion order") << "+b +a +c" << QStringList { "b", "a", "c" } << 3;
        QTest::newRow("twice writes once") << "+a +a" << QStringList { "a" } << 1;
        QTest::newRow("remove absent does nothing") << "+a -b" << QStringList { "a" } << 1;
        QTest::newRow("remove one") << "+a +b -a" << QStringList { "b" } << 3;
        QTest::newRow("empty when empty does nothing") << "*" << QStringList {} << 0;
        QTest::newRow("empty") << "+a +b * +c" << QStringList { "c" } << 4;
    }
    void idSets()
    {
        QFETCH(QString, ops);
        QFETCH(QStringList, expected);
        QFETCH(int, writes);
        StoreFixture f;
        auto& hidden = f.container->get<HiddenConversationsNotifier>();
        auto& unread = f.container->get<ManualUnreadNotifier>();
        QSignalSpy hiddenSpy(&hidden, &ConversationIdSet::changed);
        QSignalSpy unreadSpy(&unread, &ConversationIdSet::changed);
        QSignalSpy stored(&f.store(), &CredentialStore::valueChanged);
        for (const QString& op : ops.split(u' ')) {
            const QString id = op.mid(1);
            if (op.startsWith(u'+')) {
                QVERIFY(vt::test::await(hidden.hide(id)));
                QVERIFY(vt::test::await(unread.mark(id)));
            } else if (op.startsWith(u'-')) {
                QVERIFY(vt::test::await(hidden.show(id)));
                QVERIFY(vt::test::await(unread.clear(id)));
            } else {
                QVERIFY(vt::test::await(hidden.clear()));
                QVERIFY(vt::test::await(unread.clearAll()));
            }
        }
        QCOMPARE(hidden.ids(), expected);
        QCOMPARE(unread.ids(), expected);
        QCOMPARE(hiddenSpy.count(), writes);
        QCOMPARE(unreadSpy.count(), writes);
        QCOMPARE(stored.count(), 2 * writes);
        QCOMPARE(storedList(f, QStringLiteral("hiddenConversations")), expected);
        QCOMPARE(storedList(f, QStringLiteral("manualUnreadConversations")), expected);
        f.restart();
        QCOMPARE(f.container->get<HiddenConversationsNotifier>().ids(), expected);
    }

    void idSetEmptyIdIgnoredAndStoredFormRead()
    {
        StoreFixture f;
        f.put(QStringLiteral("hiddenConversations"), QStringLiteral(R"(["a","",7,"a"])"));
        f.put(QStringLiteral("manualUnreadConversations"), QStringLiteral("{bad"));
        auto& hidden = f.container->get<HiddenConversationsNotifier>();
        QCOMPARE(hidden.ids(), (QStringList { "a", "7" }));
        QVERIFY(hidden.contains(QStringLiteral("7")));
        vt::test::await(hidden.hide(QString()));
        QCOMPARE(hidden.ids().size(), 2);
        auto& unread = f.container->get<ManualUnreadNotifier>();
        QVERIFY(unread.ids().isEmpty());
        vt::test::await(unread.mark(QStringLiteral("x")));
        QCOMPARE(storedList(f, QStringLiteral("manualUnreadConversations")), QStringList { "x" });
    }

    // Start list (one letter per emoji), emoji used, expected list.
    void recentEmoji_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("use");
        QTest::addColumn<QString>("expected");
        QTest::newRow("into empty") << ""
                                    << "a"
                                    << "a";
        QTest::newRow("third moves to front") << "abcd"
                                              << "c"
                                              << "cabd";
        QTest::newRow("already first") << "abc"
                                       << "a"
                                       << "abc";
        QTest::newRow("25th drops the oldest") << "abcdefghijklmnopqrstuvwx"
                                               << "y"
                                               << "yabcdefghijklmnopqrstuvw";
        QTest::newRow("empty ignored") << "ab"
                                       << ""
                                       << "ab";
    }
    void recentEmoji()
    {
        QFETCH(QString, start);
        QFETCH(QString, use);
        QFETCH(QString, expected);
        StoreFixture f;
        auto& r = f.container->get<RecentEmojiNotifier>();
        for (qsizetype i = start.size() - 1; i >= 0; --i) {
            vt::test::await(r.use(start.mid(i, 1)));
        }
        QCOMPARE(r.emoji(), letters(start));
        QVERIFY(vt::test::await(r.use(use)));
        QCOMPARE(r.emoji(), letters(expected));
        QCOMPARE(storedList(f, QStringLiteral("recentEmojiChars")), letters(expected));
    }

    void recentEmojiReading_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("size");
        QTest::newRow("30 read as first 24") << QString() << 24;
        QTest::newRow("empty texts dropped") << R"(["😀","","👍",null])" << 2;
        QTest::newRow("not a list") << R"({"a":1})" << 0;
        QTest::newRow("malformed") << "[\"x\"" << 0;
    }
    void recentEmojiReading()
    {
        QFETCH(QString, stored);
        QFETCH(int, size);
        StoreFixture f;
        if (stored.isNull()) {
            stored = QString::fromUtf8(
                json::encode(QJsonArray::fromStringList(range(QStringLiteral("e"), 0, 30))));
        }
        f.put(QStringLiteral("recentEmojiChars"), stored);
        auto& r = f.container->get<RecentEmojiNotifier>();
        QCOMPARE(r.emoji().size(), size);
        if (size == 24) {
            QCOMPARE(r.emoji(), range(QStringLiteral("e"), 0, 24));
        }
        QSignalSpy spy(&r, &RecentEmojiNotifier::changed);
        QVERIFY(vt::test::await(r.clearAll()));
        QCOMPARE(spy.count(), size > 0 ? 1 : 0);
        QVERIFY(r.emoji().isEmpty());
    }

    void publishesBeforeWriting()
    {
        StoreFixture f;
        auto& r = f.container->get<RecentEmojiNotifier>();
        QStringList storedWhenPublished { QStringLiteral("unset") };
        connect(&r, &RecentEmojiNotifier::changed, this,
            [&] { storedWhenPublished = storedList(f, QStringLiteral("recentEmojiChars")); });
        (void)r.use(QStringLiteral("x"));
        QCOMPARE(r.emoji(), QStringList { "x" });
        QCOMPARE(storedWhenPublished, QStringList {}); // listeners see the value before the write
        QCOMPARE(storedList(f, QStringLiteral("recentEmojiChars")), QStringList { "x" });
    }
};

VT_TEST_GUILESS_MAIN(TestLocalLists)
#include "test_local_lists.moc"
