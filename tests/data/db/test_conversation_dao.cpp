#include "db_fixture.h"
#include "test_main.h"

#include "data/db/contact_dao.h"
#include "data/db/conversation_dao.h"
#include "data/db/message_dao.h"
#include "data/db/sql_connection.h"
#include "manual_clock.h"
#include "waits.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <functional>

using namespace vt;
using vt::test::wait;

namespace {

Conversation conv(
    const QString& id, qint64 lastSendTime = 0, qint64 isTop = 0, const QString& draft = {})
{
    return Conversation(id, id.toUpper(), {}, QStringLiteral("last"), lastSendTime,
        QStringLiteral("text"), 0, 0, 0, isTop, 1, 0, 0, 0, draft, {});
}

Contact contact(const QString& id, qint64 kind, const QString& namePy = {})
{
    return Contact(id, id, {}, {}, kind, {}, namePy, {}, 0, 0, {}, {});
}

// One entry of the server's contact list, as its text.
QByteArray entry(const QString& id, qint64 kind)
{
    return QJsonDocument(
        QJsonObject { { u"id"_qs, id }, { u"displayName"_qs, id }, { u"is_group"_qs, kind } })
        .toJson(QJsonDocument::Compact);
}

QStringList idsOf(const QList<Conversation>& list)
{
    QStringList out;
    for (const auto& c : list) {
        out << c.id();
    }
    return out;
}

QStringList idsOf(const QList<Contact>& list)
{
    QStringList out;
    for (const auto& c : list) {
        out << c.id();
    }
    return out;
}

} // namespace

class TestConversationDao : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<vt::test::ManualClock> m_clock;
    std::unique_ptr<AppDatabase> m_db;
    std::unique_ptr<ConversationDao> m_convs;
    std::unique_ptr<ContactDao> m_contacts;

    QStringList convIds() { return idsOf(wait(m_convs->allConversations())); }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_clock = std::make_unique<vt::test::ManualClock>(1'000'000);
        m_db = std::make_unique<AppDatabase>(m_dir->path());
        m_convs = std::make_unique<ConversationDao>(*m_db, m_clock.get());
        m_contacts = std::make_unique<ContactDao>(*m_db, m_clock.get());
    }
    void cleanup()
    {
        m_convs.reset();
        m_contacts.reset();
        m_db.reset();
    }

    void listOrderPinnedFirstNewestFirst()
    {
        for (const auto& c : { conv(u"a"_qs, 0), conv(u"b"_qs, 300), conv(u"c"_qs, 0, 1),
                 conv(u"d"_qs, 300), conv(u"e"_qs, 500), conv(u"f"_qs, 100, 1) }) {
            wait(m_convs->upsertConversation(c));
        }
        // Ties (b, d at 300; a without time) keep storage order; an upsert keeps the place.
        wait(m_convs->upsertConversation(conv(u"b"_qs, 300)));
        QCOMPARE(convIds(), QStringList({ u"f"_qs, u"c"_qs, u"e"_qs, u"b"_qs, u"d"_qs, u"a"_qs }));
    }

    // Only rows with unread messages, in the order the whole list has them.
    void unreadRowsInListOrder()
    {
        const auto withUnread = [](const QString& id, qint64 time, qint64 unread, qint64 top) {
            return Conversation(id, id, {}, {}, time, QStringLiteral("text"), 0, unread, 0, top, 1,
                0, 0, 0, {}, {});
        };
        for (const auto& c : { withUnread(u"a"_qs, 0, 2, 0), withUnread(u"b"_qs, 300, 0, 0),
                 withUnread(u"c"_qs, 0, 1, 1), withUnread(u"d"_qs, 300, 5, 0),
                 withUnread(u"e"_qs, 500, 0, 1), withUnread(u"f"_qs, 300, 1, 0) }) {
            wait(m_convs->upsertConversation(c));
        }
        QCOMPARE(idsOf(wait(m_convs->unreadConversations())),
            QStringList({ u"c"_qs, u"d"_qs, u"f"_qs, u"a"_qs }));
        wait(m_convs->clearUnread(u"d"_qs));
        QCOMPARE(idsOf(wait(m_convs->unreadConversations())),
            QStringList({ u"c"_qs, u"f"_qs, u"a"_qs }));
    }

    void syncReplacesListKeepsDrafts()
    {
        wait(m_convs->upsertConversation(conv(u"keep"_qs, 100, 0, u"draft"_qs)));
        wait(m_convs->upsertConversation(conv(u"gone"_qs, 200, 0, u"lost"_qs)));
        MessageDao messages(*m_db);
        wait(messages.upsertMessages(
            { vt::test::serverMessage(u"gone"_qs, 1, u"m1"_qs, u"u"_qs, u"x"_qs, 1) }));

        auto watch = m_convs->watchConversations();
        QSignalSpy spy(watch.get(), &QueryWatch::resultReady);
        watch->start();
        QTRY_COMPARE(spy.count(), 1);

        wait(m_convs->syncConversations({ conv(u"keep"_qs, 150), conv(u"new"_qs, 50) }));
        QTRY_COMPARE(spy.count(), 2); // one notice for the whole batch
        QCOMPARE(idsOf(watch->result()), QStringList({ u"keep"_qs, u"new"_qs }));
        QCOMPARE(watch->result()[0].draft(), QStringLiteral("draft"));
        QCOMPARE(watch->result()[0].lastSendTime(), 150);
        QCOMPARE(watch->result()[1].draft(), QString());
        // The removed conversation's messages stay.
        QCOMPARE(wait(messages.messagesFor(u"gone"_qs, 10)).size(), 1);

        QTest::ignoreMessage(QtInfoMsg, "[会话] 服务端返回空列表，保留本地缓存（不清空聊天列表）");
        wait(m_convs->syncConversations({}));
        QCOMPARE(convIds(), QStringList({ u"keep"_qs, u"new"_qs }));
        vt::test::negativeCheckPause(20); // proves the empty list announces nothing
        QCOMPARE(spy.count(), 2);
    }

    void syncKeepsRowsWrittenAfterTheRequestLeft()
    {
        wait(m_convs->upsertConversation(conv(u"old"_qs, 100)));
        m_clock->advance(1000);
        const qint64 requestedAt = m_clock->nowMs();
        m_clock->advance(10);
        wait(m_convs->upsertConversation(conv(u"fresh"_qs, 200))); // arrived meanwhile
        wait(m_convs->syncConversations({ conv(u"server"_qs, 50) }, requestedAt));
        QCOMPARE(convIds(), QStringList({ u"fresh"_qs, u"server"_qs }));
    }

    // The list kept from the last read and laid in again with the rows written since is the
    // list a whole read gives, after each kind of write: a new row, a row lifted by a new
    // message, a tie with another row's time, pinning and unpinning, a draft, a delete, a
    // sync of the whole list, a write from another connection, and clearing the table.
    void listKeptAcrossWritesEqualsAWholeRead()
    {
        for (int i = 0; i < 12; ++i) {
            wait(m_convs->upsertConversation(conv(QStringLiteral("c%1").arg(i), 100 + i * 10)));
        }
        QCOMPARE(convIds().size(), 12);
        const auto wholeRead = [this] {
            // A second database on the same file: its first read is always a whole one.
            AppDatabase other(m_dir->path());
            return wait(ConversationDao(other, m_clock.get()).allConversations());
        };
        const QList<std::pair<QString, std::function<void()>>> steps {
            { u"new row"_qs, [&] { wait(m_convs->upsertConversation(conv(u"n"_qs, 500))); } },
            { u"lifted"_qs, [&] { wait(m_convs->upsertConversation(conv(u"c0"_qs, 900))); } },
            { u"tie"_qs, [&] { wait(m_convs->upsertConversation(conv(u"c1"_qs, 500))); } },
            { u"no time"_qs, [&] { wait(m_convs->upsertConversation(conv(u"c2"_qs, 0))); } },
            { u"pinned"_qs, [&] { wait(m_convs->upsertConversation(conv(u"c5"_qs, 150, 1))); } },
            { u"unpinned"_qs, [&] { wait(m_convs->upsertConversation(conv(u"c5"_qs, 150, 0))); } },
            { u"draft"_qs, [&] { wait(m_convs->saveDraft(u"c7"_qs, u"typing"_qs)); } },
            { u"deleted"_qs, [&] { wait(m_convs->deleteConversation(u"c3"_qs)); } },
            { u"synced"_qs,
                [&] {
                    wait(m_convs->syncConversations(
                        { conv(u"c4"_qs, 50), conv(u"s"_qs, 700), conv(u"c9"_qs, 10, 1) }));
                } },
            { u"lifted after sync"_qs,
                [&] { wait(m_convs->upsertConversation(conv(u"c4"_qs, 800))); } },
            { u"another connection"_qs,
                [&] {
                    vt::test::RawDb raw(m_db->filePath());
                    raw.exec("UPDATE db_conversations SET last_send_time = 999 WHERE id = 's'");
                } },
            { u"lifted after that"_qs,
                [&] { wait(m_convs->upsertConversation(conv(u"c9"_qs, 5, 0))); } },
            { u"cleared"_qs, [&] { wait(m_convs->clearConversations()); } },
            { u"new after clear"_qs, [&] { wait(m_convs->upsertConversation(conv(u"z"_qs, 1))); } },
        };
        for (const auto& [name, write] : steps) {
            write();
            const QList<Conversation> kept = wait(m_convs->allConversations());
            const QList<Conversation> whole = wholeRead();
            QVERIFY2(kept == whole,
                qPrintable(name + u": "_qs + idsOf(kept).join(u' ') + u" / "_qs
                    + idsOf(whole).join(u' ')));
        }
    }

    void upsertOverwritesDraftPatchSetsUpdatedAt()
    {
        wait(m_convs->upsertConversation(conv(u"a"_qs, 1, 0, u"first"_qs)));
        wait(m_convs->upsertConversation(conv(u"a"_qs, 1, 0, QString())));
        QCOMPARE(wait(m_convs->findConversation(u"a"_qs))->draft(), QString());

        m_clock->setNow(5'000'000);
        wait(m_convs->saveDraft(u"a"_qs, u"typing"_qs));
        vt::test::RawDb raw(m_db->filePath());
        QCOMPARE(raw.one("SELECT updated_at FROM db_conversations WHERE id = 'a'"), u"5000000"_qs);
        m_clock->setNow(6'000'000);
        wait(m_convs->clearUnread(u"a"_qs));
        QCOMPARE(raw.one("SELECT updated_at FROM db_conversations WHERE id = 'a'"), u"5000000"_qs);
        wait(m_convs->saveDraft(u"nobody"_qs, u"x"_qs)); // a patch never creates a row
        QCOMPARE(convIds(), QStringList { u"a"_qs });
        QCOMPARE(wait(m_convs->findConversation(u"a"_qs))->draft(), QStringLiteral("typing"));
    }

    // A patch that leaves the row as it was (a chat closed with no draft saves "" again, a
    // read chat marked read) writes nothing: the row keeps its time and the list's watch does
    // not read every conversation again. One that changes a column writes as before.
    void patchThatChangesNothingWritesNothing()
    {
        wait(m_convs->upsertConversation(conv(u"a"_qs, 1)));
        vt::test::RawDb raw(m_db->filePath());
        const auto stamp
            = [&] { return raw.one("SELECT updated_at FROM db_conversations WHERE id = 'a'"); };
        const QString stored = stamp();
        auto watch = m_convs->watchConversations();
        QSignalSpy reads(watch.get(), &QueryWatch::resultReady);
        watch->start();
        QTRY_COMPARE(reads.count(), 1);

        m_clock->advance(1000);
        wait(m_convs->saveDraft(u"a"_qs, QString()));
        wait(m_convs->saveDraft(u"a"_qs, u""_qs));
        DbConversationsCompanion read;
        read.unread = 0;
        read.isAt = 0;
        wait(m_convs->patchConversation(u"a"_qs, read));
        QCOMPARE(stamp(), stored);
        vt::test::negativeCheckPause(20); // proves the unchanged row announces nothing
        QCOMPARE(reads.count(), 1);

        // Any one column that differs writes them all, with the time.
        DbConversationsCompanion unread;
        unread.unread = 3;
        unread.isAt = 0;
        wait(m_convs->patchConversation(u"a"_qs, unread));
        QTRY_COMPARE(reads.count(), 2);
        QCOMPARE(watch->result().constFirst().unread(), 3);
        QCOMPARE(stamp(), QString::number(m_clock->nowMs()));
        wait(m_convs->saveDraft(u"a"_qs, u"typing"_qs));
        QTRY_COMPARE(reads.count(), 3);
        QCOMPARE(watch->result().constFirst().draft(), u"typing"_qs);
    }

    void deleteConversationTakesItsMessages()
    {
        wait(m_convs->upsertConversation(conv(u"a"_qs, 1)));
        MessageDao messages(*m_db);
        wait(messages.upsertMessages(
            { vt::test::serverMessage(u"a"_qs, 1, u"m1"_qs, u"u"_qs, u"x"_qs, 1),
                vt::test::serverMessage(u"b"_qs, 2, u"m2"_qs, u"u"_qs, u"x"_qs, 1) }));
        wait(m_convs->deleteConversation(u"a"_qs));
        QVERIFY(!wait(m_convs->findConversation(u"a"_qs)));
        QCOMPARE(wait(messages.messagesFor(u"a"_qs, 10)).size(), 0);
        QCOMPARE(wait(messages.messagesFor(u"b"_qs, 10)).size(), 1);

        // A deletion stopped half-way (here by a trigger, as a kill would) leaves both.
        vt::test::RawDb raw(m_db->filePath());
        raw.exec("CREATE TRIGGER stop BEFORE DELETE ON db_messages BEGIN SELECT RAISE(FAIL, "
                 "'stopped'); END");
        wait(m_convs->upsertConversation(conv(u"b"_qs, 1)));
        QVERIFY_THROWS_EXCEPTION(DbException, wait(m_convs->deleteConversation(u"b"_qs)));
        QVERIFY(wait(m_convs->findConversation(u"b"_qs)));
        QCOMPARE(wait(messages.messagesFor(u"b"_qs, 10)).size(), 1);
    }

    void contactSyncTouchesOnlyItsKinds()
    {
        wait(m_contacts->upsertContact(contact(u"g1"_qs, 1)));
        wait(m_contacts->upsertContact(contact(u"u-old"_qs, 0)));
        wait(m_contacts->upsertContact(contact(u""_qs, 0))); // never stored
        // The friend list carries a group entry: it is not written by this sync. Neither are an
        // entry without an id and one that is not JSON.
        wait(m_contacts->syncContactTexts({ entry(u"u1"_qs, 0), entry(u"sys"_qs, 2),
                                              entry(u"g2"_qs, 1), entry(u""_qs, 0), "{\"id\":" },
            { 0, 2 }));
        QCOMPARE(
            idsOf(wait(m_contacts->allContacts())), QStringList({ u"u1"_qs, u"g1"_qs, u"sys"_qs }));
        wait(m_contacts->syncContactTexts({ entry(u"g3"_qs, 1) }, { 1 }));
        QCOMPARE(
            idsOf(wait(m_contacts->allContacts())), QStringList({ u"u1"_qs, u"g3"_qs, u"sys"_qs }));
        QTest::ignoreMessage(QtInfoMsg, "[通讯录] 服务端返回空列表，保留本地缓存（不清空通讯录）");
        wait(m_contacts->syncContactTexts({ entry(u"g9"_qs, 1) }, { 0, 2 }));
        QCOMPARE(wait(m_contacts->allContacts()).size(), 3);
    }

    void contactBookOrder()
    {
        for (const auto& c : { contact(u"z"_qs, 0, u"a"_qs), contact(u"y"_qs, 0, u"A"_qs),
                 contact(u"x"_qs, 0, QString()), contact(u"b"_qs, 0, u"a"_qs),
                 contact(u"g"_qs, 1, QString()), contact(u"s"_qs, 2, QString()) }) {
            wait(m_contacts->upsertContact(c));
        }
        QCOMPARE(idsOf(wait(m_contacts->allContacts())),
            QStringList({ u"x"_qs, u"y"_qs, u"b"_qs, u"z"_qs, u"g"_qs, u"s"_qs }));
        auto groups = m_contacts->watchGroups();
        QSignalSpy spy(groups.get(), &QueryWatch::resultReady);
        groups->start();
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(idsOf(groups->result()), QStringList { u"g"_qs });
        wait(m_contacts->clearContacts());
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(groups->result().size(), 0);
    }

    // A start without a session empties the contact book: with no file yet that creates
    // nothing; a contact queued just before is still cleared after it.
    void clearingCreatesNoFile()
    {
        const QString file = m_db->filePath();
        QVERIFY(!QFile::exists(file));
        wait(m_contacts->clearContacts());
        QVERIFY(!QFile::exists(file));

        auto queued = m_contacts->upsertContact(contact(u"u1"_qs, 0));
        wait(m_contacts->clearContacts());
        wait(std::move(queued));
        QVERIFY(QFile::exists(file));
        QCOMPARE(wait(m_contacts->allContacts()).size(), 0);
    }
};

VT_TEST_GUILESS_MAIN(TestConversationDao)
#include "test_conversation_dao.moc"
