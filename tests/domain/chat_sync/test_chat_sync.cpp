#include "chat_sync_fixture.h"
#include "log_capture.h"
#include "test_main.h"

#include "core/util/json.h"
#include "data/db/contact_dao.h"
#include "data/db/history_gap_dao.h"
#include "data/store/cleared_chats_store.h"
#include "data/store/hidden_conversations_notifier.h"
#include "domain/chat_sync/peer_presence_hooks.h"
#include "waits.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

using namespace vt;
using namespace vt::test;

namespace {

// Records what the call subsystem is told.
class RecordingPresence final : public PeerPresenceHooks {
public:
    QStringList calls;
    QCoro::Task<> peerOnline(QString id) override
    {
        calls << QStringLiteral("online:") + id;
        co_return;
    }
    QCoro::Task<> peerOffline(QString id) override
    {
        calls << QStringLiteral("offline:") + id;
        co_return;
    }
};

qint64 unreadOf(const ChatSyncFixture& f, const QString& id)
{
    const auto c = f.conversation(id);
    return c ? c->unread() : -1;
}

// Damages the store the way a failing disk would, under the client's open connection: every
// page after the first is overwritten. A one-value write through a second connection then
// makes the client's connection drop its cached pages and read the damaged ones.
bool damageUnderOpenConnection(const QString& path)
{
    sqlite3* other = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &other) != SQLITE_OK) {
        sqlite3_close(other);
        return false;
    }
    const auto exec = [other](const char* sql) {
        return sqlite3_exec(other, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    bool ok = exec("PRAGMA wal_checkpoint(TRUNCATE)");
    QFile file(path);
    if (ok && file.open(QIODevice::ReadWrite) && file.size() > 4096) {
        const qint64 pageSize = 4096;
        file.seek(pageSize);
        file.write(QByteArray(file.size() - pageSize, '\xff'));
        file.close();
    } else {
        ok = false;
    }
    ok = ok && exec("PRAGMA user_version = 3");
    sqlite3_close(other);
    return ok;
}

// The JSON columns of one stored row, read straight from the file.
QStringList jsonColumnsOf(const QString& path, qint64 serverId)
{
    QStringList out;
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db,
               "SELECT at_users, ext, extra FROM db_messages WHERE server_id = ?", -1, &st, nullptr)
            == SQLITE_OK) {
        sqlite3_bind_int64(st, 1, serverId);
        if (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < 3; ++i) {
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            }
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

} // namespace

class TestChatSync : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<ChatSyncFixture>();
        m_f->startSignedIn();
    }
    void cleanup() { m_f.reset(); }

    void newPeerCreatesConversationAndAlertsOnce()
    {
        auto& f = *m_f;
        QVERIFY(!f.conversation(dave));
        const int alerts = f.alerter->alerts;
        f.send(dave, alice, QStringLiteral("你好，我是 Dave"));
        QTRY_COMPARE(unreadOf(f, dave), 1);
        const Conversation c = *f.conversation(dave);
        QCOMPARE(c.displayName(), QStringLiteral("Dave Zhao"));
        QCOMPARE(c.lastContent(), QStringLiteral("你好，我是 Dave"));
        QCOMPARE(f.alerter->alerts, alerts + 1);
        QCOMPARE(f.messages(dave).size(), 1);
    }

    // A pushed row keeps the server's object as the text Qt writes for it (stored rows are
    // compared and read by other builds byte for byte), written without making it first.
    void pushedRowHoldsTheServerObjectAsText()
    {
        auto& f = *m_f;
        DemoMessage m;
        m.from = carol;
        m.to = alice;
        m.content = QStringLiteral("引号 \"x\"、反斜杠 \\ 和换行\n 😀");
        m.at = QStringList { alice, QStringLiteral("所有人") };
        m.ext = QJsonObject { { QStringLiteral("isMobile"), 1 }, { QStringLiteral("w"), 0.5 } };
        const DemoMessage& stored = f.demo.store().addMessage(m);
        f.deliver(stored);
        QTRY_VERIFY(f.message(carol, stored.serverId).has_value());

        QJsonObject data = f.frameOf(stored, alice).value(u"data").toObject();
        const auto compact = [](const auto& json) {
            return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
        };
        const QJsonObject ext = data.value(u"extends").toObject();
        const QJsonArray at = data.value(u"at").toArray();
        data.remove(u"fromUser"_qs);
        data.remove(u"extends"_qs);
        QVERIFY(!ext.isEmpty() && at.size() == 2);
        QCOMPARE(jsonColumnsOf(f.db().filePath(), stored.serverId),
            QStringList({ compact(at), compact(ext), compact(data) }));
    }

    void samePushTwiceCountsAndAlertsOnce()
    {
        auto& f = *m_f;
        const qint64 before = unreadOf(f, carol);
        const int alerts = f.alerter->alerts;
        DemoMessage m;
        m.from = carol;
        m.to = alice;
        m.content = QStringLiteral("同一条推两次");
        const DemoMessage stored = f.demo.store().addMessage(m);
        const QJsonObject frame = f.frameOf(stored, alice);
        f.demo.loopback().push(frame);
        f.demo.loopback().push(frame);
        QTRY_VERIFY(f.message(carol, stored.serverId).has_value());
        // One more message behind them shows that both copies were handled.
        f.send(carol, alice, QStringLiteral("后面一条"));
        QTRY_COMPARE(unreadOf(f, carol), before + 2);
        // The alert follows the stored count by a few turns of the loop.
        QTRY_COMPARE(f.alerter->alerts, alerts + 2);
        int copies = 0;
        for (const Message& row : f.messages(carol)) {
            copies += row.serverId() == stored.serverId ? 1 : 0;
        }
        QCOMPARE(copies, 1);
    }

    void twoPushesAtOnceCountTwo()
    {
        auto& f = *m_f;
        const qint64 before = unreadOf(f, bob);
        f.send(bob, alice, QStringLiteral("第一条"));
        f.send(bob, alice, QStringLiteral("第二条"));
        QTRY_COMPARE(unreadOf(f, bob), before + 2);
        QCOMPARE(f.conversation(bob)->lastContent(), QStringLiteral("第二条"));
    }

    void myOwnMessageFromAnotherDevice()
    {
        auto& f = *m_f;
        const qint64 before = unreadOf(f, bob);
        const int alerts = f.alerter->alerts;
        f.send(alice, bob, QStringLiteral("我在手机上发的"));
        QTRY_COMPARE(f.conversation(bob)->lastContent(), QStringLiteral("我在手机上发的"));
        QCOMPARE(unreadOf(f, bob), before);
        QCOMPARE(f.alerter->alerts, alerts);
    }

    void mentionOfMeCountsInIsAt()
    {
        auto& f = *m_f;
        const Conversation before = *f.conversation(productGroup);
        f.send(bob, productGroup, QStringLiteral("@陈晓雨 看一下"), { alice });
        f.send(bob, productGroup, QStringLiteral("@李卡洛 你也看"), { carol });
        QTRY_COMPARE(unreadOf(f, productGroup), before.unread() + 2);
        QCOMPARE(f.conversation(productGroup)->isAt(), before.isAt() + 1);
        QCOMPARE(f.conversation(productGroup)->displayName(), QStringLiteral("产品小组"));
    }

    void newGroupTakesTheGroupName()
    {
        auto& f = *m_f;
        DemoGroup& g
            = f.demo.store().addGroup(QStringLiteral("周末爬山"), bob, { bob, alice, carol });
        f.send(carol, g.conversationId(), QStringLiteral("几点出发？"));
        QTRY_VERIFY(f.conversation(g.conversationId()).has_value());
        QCOMPARE(f.conversation(g.conversationId())->displayName(), QStringLiteral("周末爬山"));
        QCOMPARE(f.conversation(g.conversationId())->isGroup(), 1);
    }

    void clearedMessageIsNotStoredCountedOrAlerted()
    {
        auto& f = *m_f;
        const Conversation before = *f.conversation(carol);
        const int alerts = f.alerter->alerts;
        DemoMessage m;
        m.from = carol;
        m.to = alice;
        m.content = QStringLiteral("清空之前的");
        const DemoMessage stored = f.demo.store().addMessage(m);
        QVERIFY(vt::test::await(
            f.container->get<ClearedChatsStore>().mark(carol, { stored.msgId }, stored.sendTime)));
        f.deliver(stored);
        f.send(bob, alice, QStringLiteral("marker"));
        QTRY_COMPARE(f.conversation(bob)->lastContent(), QStringLiteral("marker"));
        QVERIFY(!f.message(carol, stored.serverId));
        QCOMPARE(f.conversation(carol)->unread(), before.unread());
        QCOMPARE(f.conversation(carol)->lastContent(), before.lastContent());
        QCOMPARE(f.alerter->alerts, alerts + 1); // the marker only
    }

    void hiddenConversationComesBack()
    {
        auto& f = *m_f;
        auto& hidden = f.container->get<HiddenConversationsNotifier>();
        QVERIFY(vt::test::await(hidden.hide(carol)));
        f.send(carol, alice, QStringLiteral("在吗"));
        QTRY_VERIFY(!hidden.contains(carol));
    }

    void backgroundShowsNotificationMutedStaysQuiet()
    {
        auto& f = *m_f;
        f.foreground->update(false);
        const QList<MessageNotification>& shown = f.presenter().shown;
        f.send(bob, productGroup, QStringLiteral("下午开会"));
        QTRY_COMPARE(shown.size(), 1);
        const MessageNotification n = shown.at(0);
        QCOMPARE(n.conversationId, productGroup);
        QCOMPARE(n.title, QStringLiteral("产品小组"));
        QVERIFY(n.body.endsWith(QStringLiteral(": 下午开会")));

        // Muted by another device: counted, never announced.
        const qint64 before = unreadOf(f, carol);
        f.pushEvent(QStringLiteral("setIsNotice"),
            { { QStringLiteral("id"), carol }, { QStringLiteral("is_notice"), 0 } });
        QTRY_COMPARE(f.conversation(carol)->isNotice(), 0);
        f.send(carol, alice, QStringLiteral("静音的会话"));
        QTRY_COMPARE(unreadOf(f, carol), before + 1);
        f.foreground->update(true);
        const int alerts = f.alerter->alerts;
        f.send(carol, alice, QStringLiteral("前台也不响"));
        QTRY_COMPARE(unreadOf(f, carol), before + 2);
        QCOMPARE(f.alerter->alerts, alerts);
        QCOMPARE(shown.count(), 1);
    }

    void reconnectFetchesListsAndUnreadPages()
    {
        auto& f = *m_f;
        f.demo.loopback().clearRequests();
        QSignalSpy synced(&f.sync(), &ChatSyncService::missedMessagesSynced);
        f.dropAndReconnect();
        QTRY_COMPARE_WITH_TIMEOUT(synced.count(), 1, 10000);
        auto& lb = f.demo.loopback();
        QCOMPARE(lb.requestsTo(QStringLiteral("/enterprise/im/getContacts")).size(), 1);
        QCOMPARE(lb.requestsTo(QStringLiteral("/enterprise/im/getFriendList")).size(), 1);
        QCOMPARE(lb.requestsTo(QStringLiteral("/enterprise/im/getGroupList")).size(), 1);
        QStringList paged;
        for (const auto& r : lb.requestsTo(QStringLiteral("/enterprise/im/getMessageList"))) {
            paged << r.json().value(u"toContactId").toVariant().toString();
        }
        paged.sort();
        QStringList expected { bob, carol, productGroup };
        expected.sort();
        QCOMPARE(paged, expected);
    }

    // The file goes bad while the client runs: the damage is found by the next write (an
    // incoming message), the file is moved aside, and conversations, contacts and the
    // messages come back from the server, the one that met the damage included.
    void damagedStoreIsMovedAsideAndRefilledFromTheServer()
    {
        auto& f = *m_f;
        const QString path = f.db().filePath();
        QVERIFY(f.conversation(bob).has_value());
        const qsizetype contacts = vt::test::await(ContactDao(f.db()).allContacts()).size();
        QVERIFY(contacts > 0);
        const qint64 conversations
            = vt::test::await(ConversationDao(f.db()).allConversations()).size();

        QVERIFY(damageUnderOpenConnection(path));
        QSignalSpy recovered(&f.db(), &AppDatabase::recovered);
        QSignalSpy synced(&f.sync(), &ChatSyncService::missedMessagesSynced);
        f.demo.loopback().clearRequests();
        const qint64 sentId = f.send(bob, alice, QStringLiteral("写在坏掉的时候")).serverId;

        QVERIFY(recovered.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(synced.count(), 1, 10000);
        const QStringList aside
            = QDir(QFileInfo(path).absolutePath())
                  .entryList(
                      { QFileInfo(path).fileName() + QStringLiteral(".corrupt-*") }, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(vt::test::await(ConversationDao(f.db()).allConversations()).size(), conversations);
        QCOMPARE(vt::test::await(ContactDao(f.db()).allContacts()).size(), contacts);
        QVERIFY(f.message(bob, sentId).has_value());
        QVERIFY(unreadOf(f, bob) >= 1);
        QVERIFY(!f.demo.loopback()
                     .requestsTo(QStringLiteral("/enterprise/im/getMessageList"))
                     .isEmpty());
    }

    // The file is damaged in three ways while messages arrive: pages overwritten, the log
    // deleted, the file cut short. Each is found by the next write, the store starts afresh
    // at once, the outgoing queue comes along, and every message is there afterwards.
    void damageWhileMessagesArrive_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("pages overwritten") << "overwrite";
        QTest::newRow("log deleted") << "log";
        QTest::newRow("file cut short") << "truncate";
    }
    void damageWhileMessagesArrive()
    {
        QFETCH(QString, damage);
        auto& f = *m_f;
        const QString path = f.db().filePath();
        const auto checkpoint = [&path] {
            sqlite3* other = nullptr;
            QCOMPARE(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
            sqlite3_exec(other, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        };
        if (damage == u"truncate") {
            checkpoint(); // the file holds the history, the log what follows
        }
        // A message of alice's that failed to go: only this client holds it.
        const Message unsent(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("unsent-1"),
            bob, alice, QStringLiteral("陈晓雨"), {}, bob, {}, QStringLiteral("text"),
            QStringLiteral("还没发出去"), f.clock->nowMs(), {}, {}, 0, 1, 0, 0,
            QStringLiteral("going"), {});
        const qint64 unsentId = vt::test::await(MessageDao(f.db()).insertOptimistic(unsent));
        vt::test::await(MessageDao(f.db()).setStatus(unsentId, QStringLiteral("failed")));

        QList<qint64> sent;
        for (int i = 0; i < 10; ++i) {
            sent << f.send(bob, alice, QStringLiteral("损坏之前 %1").arg(i)).serverId;
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.message(bob, sent.constLast()).has_value(), 10000);

        QSignalSpy recovered(&f.db(), &AppDatabase::recovered);
        QSignalSpy synced(&f.sync(), &ChatSyncService::missedMessagesSynced);
        if (damage == u"overwrite") {
            QVERIFY(damageUnderOpenConnection(path));
        } else if (damage == u"log") {
            QVERIFY(QFile::exists(path + QStringLiteral("-wal")));
            QVERIFY(QFile::remove(path + QStringLiteral("-wal")));
        } else {
            QFile file(path);
            const qint64 cut = std::max<qint64>(4096, file.size() / 2 / 4096 * 4096);
            QVERIFY(file.size() > cut);
            QVERIFY(file.resize(cut));
        }
        for (int i = 0; i < 20; ++i) {
            sent << f.send(bob, alice, QStringLiteral("损坏之后 %1").arg(i)).serverId;
        }
        QVERIFY(recovered.wait(10000));
        QTRY_VERIFY_WITH_TIMEOUT(synced.count() >= 1, 10000);
        for (const qint64 id : std::as_const(sent)) {
            QTRY_VERIFY2_WITH_TIMEOUT(
                f.message(bob, id).has_value(), qPrintable(QString::number(id)), 10000);
        }
        const auto rows = f.messages(bob);
        const bool kept = std::any_of(rows.cbegin(), rows.cend(), [](const Message& m) {
            return m.clientId() == u"unsent-1" && m.status() == u"failed";
        });
        // Overwritten pages take what they held with them; a deleted log or a cut file leaves
        // the queue readable through the open connection.
        if (damage != u"overwrite") {
            QVERIFY(kept);
        }
        QCOMPARE(QDir(QFileInfo(path).absolutePath())
                     .entryList(
                         { QFileInfo(path).fileName() + QStringLiteral(".corrupt-*") }, QDir::Files)
                     .size(),
            1);
    }

    void reconnectDuringPassRunsOneMorePassNeverTwoAtOnce()
    {
        auto& f = *m_f;
        auto& lb = f.demo.loopback();
        QElapsedTimer clock;
        clock.start();
        QList<qint64> arrivals;
        constexpr qint64 delayMs = 150;
        lb.setHandler(QStringLiteral("/enterprise/im/getMessageList"),
            [&arrivals, &clock](const RecordedRequest&) {
                arrivals << clock.elapsed();
                ScriptedReply reply = ScriptedReply::page({}, 0);
                reply.delayMs = delayMs;
                return reply;
            });
        QSignalSpy synced(&f.sync(), &ChatSyncService::missedMessagesSynced);
        f.dropAndReconnect();
        QTRY_VERIFY_WITH_TIMEOUT(!arrivals.isEmpty(), 10000);
        QVERIFY(f.sync().isCatchingUp());
        f.dropAndReconnect();
        QTRY_COMPARE_WITH_TIMEOUT(synced.count(), 1, 10000);
        negativeCheckPause(int(delayMs) * 2); // proves no third pass follows
        QCOMPARE(synced.count(), 1);
        QCOMPARE(arrivals.size(), 6); // two passes over three conversations with unread
        for (qsizetype i = 1; i < arrivals.size(); ++i) {
            QVERIFY2(arrivals[i] - arrivals[i - 1] >= delayMs - 20,
                "a page was asked for while another was still under way");
        }
        QVERIFY(!f.sync().isCatchingUp());
    }

    // The backend pushes 1 000 messages over four conversations while alice's connection is
    // cut twice; whatever was lost comes back with the catch-up.
    void thousandPushesAcrossTwoCuts()
    {
        auto& f = *m_f;
        const QStringList peers { bob, carol, dave, productGroup };
        QSignalSpy synced(&f.sync(), &ChatSyncService::missedMessagesSynced);
        int sent = 0;
        const auto pushSome = [&](int n) {
            for (int i = 0; i < n; ++i, ++sent) {
                const QString to = peers.at(sent % peers.size());
                const QString from = to == productGroup ? carol : to;
                f.send(from, to == productGroup ? to : alice, QStringLiteral("消息 %1").arg(sent));
                if (i % 50 == 0) {
                    QCoreApplication::processEvents();
                }
            }
        };
        pushSome(300);
        f.demo.loopback().dropAllConnections(); // cut 1: pushes go nowhere until it is back
        pushSome(60);
        QTRY_VERIFY(f.ws().status() != WsStatus::connected);
        f.reconnect();
        pushSome(340); // while the first catch-up runs
        QTRY_VERIFY_WITH_TIMEOUT(synced.count() >= 1 && !f.sync().isCatchingUp(), 20000);
        f.demo.loopback().dropAllConnections(); // cut 2
        pushSome(300);
        QCOMPARE(sent, 1000);
        QTRY_VERIFY(f.ws().status() != WsStatus::connected);
        const int passes = int(synced.count());
        f.reconnect();
        QTRY_VERIFY_WITH_TIMEOUT(synced.count() > passes && !f.sync().isCatchingUp(), 20000);

        const DemoStore& store = f.demo.store();
        for (const QString& id : peers) {
            QSet<qint64> expected;
            for (const DemoMessage* m : store.history(alice, id)) {
                expected.insert(m->serverId);
            }
            QList<qint64> stored;
            for (const Message& m : f.messages(id)) {
                stored << m.serverId().value_or(-1);
            }
            QCOMPARE(stored.size(), expected.size());
            QCOMPARE(QSet<qint64>(stored.begin(), stored.end()), expected);
            QCOMPARE(unreadOf(f, id), qint64(store.unreadCount(alice, id)));
        }
    }

    // What was sent while the client was away lies below the first message pushed on the new
    // connection: that message carries a gap below it, whatever the catch-up did (here its
    // pages fail). The pushes after it follow it and carry none; a first push that a page
    // already stored carries none either.
    void firstPushOnAConnectionCarriesTheGapBelowIt()
    {
        auto& f = *m_f;
        const auto gaps = [&f](const QString& id) {
            QStringList out;
            for (const HistoryGap& g : vt::test::await(HistoryGapDao(f.db()).gapsOf(id))) {
                out << g.beforeMsgId;
            }
            return out;
        };
        const qsizetype seeded = f.messages(bob).size();
        f.send(bob, alice, QStringLiteral("在线"));
        QTRY_COMPARE(f.messages(bob).size(), seeded + 1);
        const QStringList before = gaps(bob);

        f.demo.loopback().dropAllConnections();
        QTRY_VERIFY(f.ws().status() != WsStatus::connected);
        for (int i = 0; i < 30; ++i) {
            DemoMessage away;
            away.from = bob;
            away.to = alice;
            away.content = QStringLiteral("离线 %1").arg(i);
            f.demo.store().addMessage(away);
        }
        ScriptedReply down;
        down.status = 500;
        down.body = "down";
        f.demo.loopback().setReply(QStringLiteral("/enterprise/im/getMessageList"), down);
        QSignalSpy synced(&f.sync(), &ChatSyncService::missedMessagesSynced);
        f.reconnect();
        QTRY_VERIFY_WITH_TIMEOUT(synced.count() >= 1 && !f.sync().isCatchingUp(), 20000);
        QCOMPARE(gaps(bob), before);

        const qsizetype stored = f.messages(bob).size();
        const QString first = f.send(bob, alice, QStringLiteral("回来了")).msgId;
        f.send(bob, alice, QStringLiteral("又一条"));
        f.send(carol, alice, QStringLiteral("别的会话"));
        QTRY_COMPARE(f.messages(bob).size(), stored + 2);
        QTRY_VERIFY(!f.messages(carol).isEmpty());
        QCOMPARE(gaps(bob), QStringList { first } + before);

        // Another connection: its first push was stored by the catch-up's page already.
        f.demo.loopback().clearScripts();
        const DemoMessage again = f.demo.store().messages().constLast(); // carol's
        f.demo.loopback().dropAllConnections();
        QTRY_VERIFY(f.ws().status() != WsStatus::connected);
        const int passes = int(synced.count());
        f.reconnect();
        QTRY_VERIFY_WITH_TIMEOUT(synced.count() > passes && !f.sync().isCatchingUp(), 20000);
        const qsizetype carols = f.messages(carol).size();
        const QStringList carolGaps = gaps(carol);
        f.deliver(again);
        f.send(carol, alice, QStringLiteral("新的"));
        QTRY_COMPARE(f.messages(carol).size(), carols + 1);
        QCOMPARE(gaps(carol), carolGaps);
    }

    // A burst of several batches, read while earlier batches are still on the worker: every
    // frame is stored once and counted once, and the previews end on the last message, with my
    // own copies (stored one by one) and repeated pushes among them.
    void burstOfManyBatchesStoresAndCountsEachOnce()
    {
        auto& f = *m_f;
        const qint64 bobBefore = unreadOf(f, bob);
        const qint64 carolBefore = unreadOf(f, carol);
        qint64 fromBob = 0;
        qint64 fromCarol = 0;
        QString lastBob;
        QString lastCarol;
        for (int i = 0; i < 1600; ++i) {
            const QString content = QStringLiteral("连发 %1").arg(i);
            if (i % 97 == 5) {
                f.send(alice, bob, content); // mine, from another device
                lastBob = content;
            } else if (i % 2 == 0) {
                const DemoMessage& m = f.send(bob, alice, content);
                if (i % 101 == 0) {
                    f.deliver(m); // the same push again
                }
                ++fromBob;
                lastBob = content;
            } else {
                f.send(carol, alice, content);
                ++fromCarol;
                lastCarol = content;
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(unreadOf(f, bob) == bobBefore + fromBob
                && unreadOf(f, carol) == carolBefore + fromCarol
                && f.conversation(bob)->lastContent() == lastBob
                && f.conversation(carol)->lastContent() == lastCarol,
            60000);
        for (const QString& id : { bob, carol }) {
            QSet<qint64> expected;
            for (const DemoMessage* m : f.demo.store().history(alice, id)) {
                expected.insert(m->serverId);
            }
            // My own copies are stored after the batch that held them was counted.
            QTRY_COMPARE_WITH_TIMEOUT(f.messages(id).size(), expected.size(), 20000);
            QList<qint64> stored;
            for (const Message& m : f.messages(id)) {
                stored << m.serverId().value_or(-1);
            }
            QCOMPARE(QSet<qint64>(stored.begin(), stored.end()), expected);
        }
    }

    // Copies of one push more than a batch apart: the batches are decoded off this thread
    // and stored in the order they were made, so the later copy meets the stored row and the
    // message is stored and counted once; every push between is stored and counted.
    void copyOneBatchLaterStoresAndCountsOnce()
    {
        auto& f = *m_f;
        const qint64 before = unreadOf(f, bob);
        const auto push = [&](qint64 id) {
            return WsEvent(QStringLiteral("simple"),
                QJsonObject { { QStringLiteral("id"), id },
                    { QStringLiteral("msg_id"), QStringLiteral("later-%1").arg(id) },
                    { QStringLiteral("toContactId"), alice }, { QStringLiteral("toUser"), bob },
                    { QStringLiteral("fromUser"), QJsonObject { { QStringLiteral("id"), bob } } },
                    { QStringLiteral("type"), QStringLiteral("text") },
                    { QStringLiteral("content"), QStringLiteral("隔批 %1").arg(id) } });
        };
        constexpr qint64 first = 880000;
        constexpr qint64 between = IncomingMessagePipeline::kMaxBatch + 20;
        std::vector<QCoro::Task<bool>> tasks;
        tasks.push_back(f.sync().handleIncoming(push(first)));
        for (qint64 i = 1; i <= between; ++i) {
            tasks.push_back(f.sync().handleIncoming(push(first + i)));
        }
        tasks.push_back(f.sync().handleIncoming(push(first)));
        QList<bool> answers;
        for (auto& task : tasks) {
            answers << vt::test::await(std::move(task));
        }
        QVERIFY(answers.constFirst());
        QVERIFY(!answers.constLast()); // the copy
        QCOMPARE(qint64(answers.count(true)), between + 1);
        QCOMPARE(unreadOf(f, bob), before + between + 1);
        qint64 rows = 0;
        for (const Message& m : f.messages(bob)) {
            rows += m.serverId() && *m.serverId() >= first && *m.serverId() <= first + between;
        }
        QCOMPARE(rows, between + 1);
    }

    // A batch is read by several threads, a share each: rows are still stored in the order the
    // frames came, each row's extra column is its own frame's, and a copy in another share of
    // the same batch is stored and counted once.
    void batchReadInSharesKeepsOrderAndCopies()
    {
        auto& f = *m_f;
        const qint64 before = unreadOf(f, bob);
        constexpr qint64 first = 770000;
        constexpr qint64 count = IncomingMessagePipeline::kMaxBatch;
        constexpr qint64 copyAt = count - 10; // repeats first + 3, shares apart
        // After anything the fixture stored, so the last of them is the preview.
        const qint64 sentFrom = QDateTime::currentMSecsSinceEpoch() + 60'000;
        const auto data = [sentFrom](qint64 id) {
            return QJsonObject { { QStringLiteral("id"), id },
                { QStringLiteral("msg_id"), QStringLiteral("share-%1").arg(id) },
                { QStringLiteral("toContactId"), alice }, { QStringLiteral("toUser"), bob },
                { QStringLiteral("fromUser"), QJsonObject { { QStringLiteral("id"), bob } } },
                { QStringLiteral("type"), QStringLiteral("text") },
                { QStringLiteral("content"), QStringLiteral("分段 %1").arg(id) },
                { QStringLiteral("sendTime"), sentFrom + id - first } };
        };
        std::vector<QCoro::Task<bool>> tasks;
        QList<qint64> expected;
        for (qint64 i = 0; i < count; ++i) {
            const qint64 id = i == copyAt ? first + 3 : first + i;
            if (i != copyAt) {
                expected << id;
            }
            tasks.push_back(f.sync().handleIncoming(WsEvent(QStringLiteral("simple"), data(id))));
        }
        QList<bool> answers;
        for (auto& task : tasks) {
            answers << vt::test::await(std::move(task));
        }
        QCOMPARE(qint64(answers.count(true)), count - 1);
        QVERIFY(!answers.at(copyAt));
        QCOMPARE(unreadOf(f, bob), before + count - 1);
        QCOMPARE(
            f.conversation(bob)->lastContent(), QStringLiteral("分段 %1").arg(first + count - 1));

        QList<std::pair<qint64, qint64>> rows; // local id, server id
        for (const Message& m : f.messages(bob)) {
            if (m.serverId() && *m.serverId() >= first && *m.serverId() < first + count) {
                rows.append({ m.localId().value_or(-1), *m.serverId() });
            }
        }
        std::sort(rows.begin(), rows.end());
        QList<qint64> stored;
        for (const auto& row : rows) {
            stored << row.second;
        }
        QCOMPARE(stored, expected);

        QJsonObject last = data(first + count - 1);
        last.remove(u"fromUser"_qs);
        QCOMPARE(jsonColumnsOf(f.db().filePath(), first + count - 1).value(2),
            QString::fromUtf8(QJsonDocument(last).toJson(QJsonDocument::Compact)));
    }

    // A recall made elsewhere: the event's text is stored with the mark (the row shows only the
    // recall notice), and the conversation row previews the newest message that still stands.
    void undoKeepsTheTextAndMovesThePreview()
    {
        auto& f = *m_f;
        const DemoMessage m = f.send(bob, alice, QStringLiteral("说错了，撤回"));
        QTRY_VERIFY(f.message(bob, m.serverId).has_value());
        QCOMPARE(f.conversation(bob)->lastContent(), QStringLiteral("说错了，撤回"));
        f.pushEvent(QStringLiteral("undoMessage"),
            {
                { QStringLiteral("toContactId"), alice },
                { QStringLiteral("toUser"), bob },
                { QStringLiteral("id"), m.serverId },
                { QStringLiteral("msg_id"), m.msgId },
                { QStringLiteral("content"), QStringLiteral("说错了，撤回了") },
            });
        QTRY_COMPARE(f.message(bob, m.serverId)->isUndo(), 1);
        QCOMPARE(f.message(bob, m.serverId)->content(), QStringLiteral("说错了，撤回了"));
        // The row previews the newest message that still shows its content, or nothing.
        QString expected;
        for (const Message& kept : f.messages(bob)) {
            if (kept.isUndo() != 1) {
                expected = kept.content();
            }
        }
        QCOMPARE(f.conversation(bob)->lastContent(), expected);
    }

    void presenceReachesRowsAndRegisteredCallHooks()
    {
        auto& f = *m_f;
        // Nothing registered: only the rows change.
        f.pushEvent(QStringLiteral("isOnline"), { { QStringLiteral("is_online"), true } },
            { { QStringLiteral("id"), bob } });
        QTRY_COMPARE(f.conversation(bob)->isOnline(), 1);
        QVERIFY(!f.container->has<PeerPresenceHooks>());

        auto& calls = f.container->override<PeerPresenceHooks, RecordingPresence>(
            std::make_unique<RecordingPresence>());
        f.pushEvent(QStringLiteral("isOnline"),
            { { QStringLiteral("id"), bob }, { QStringLiteral("is_online"), 0 } });
        QTRY_COMPARE(calls.calls, QStringList { QStringLiteral("offline:") + bob });
        QCOMPARE(f.conversation(bob)->isOnline(), 0);
        QTRY_VERIFY(!vt::test::await(ContactDao(f.db()).allContacts()).isEmpty());
        for (const Contact& c : vt::test::await(ContactDao(f.db()).allContacts())) {
            if (c.id() == bob) {
                QCOMPARE(c.isOnline(), 0);
            }
        }
    }

    // The services go (sign-out, shutdown) while a presence event is half stored: the rest of
    // it is dropped instead of written through the repositories that went with them.
    void presenceEndsWhenServicesGoMidway()
    {
        auto& f = *m_f;
        QCoro::Task<> handling = f.ws().router().dispatch(WsEvent(QStringLiteral("isOnline"),
            { { QStringLiteral("id"), bob }, { QStringLiteral("is_online"), 1 } }));
        QVERIFY(!handling.isReady()); // the conversation row is being written
        f.container.reset();
        QTRY_VERIFY(handling.isReady());
    }

    void flagEventsTakeTheirDefaults()
    {
        auto& f = *m_f;
        f.pushEvent(QStringLiteral("setChatTop"),
            { { QStringLiteral("id"), carol }, { QStringLiteral("is_top"), 1 } });
        QTRY_COMPARE(f.conversation(carol)->isTop(), 1);
        f.pushEvent(QStringLiteral("setChatTop"), { { QStringLiteral("id"), carol } });
        QTRY_COMPARE(f.conversation(carol)->isTop(), 0);
        f.pushEvent(QStringLiteral("setIsNotice"),
            { { QStringLiteral("id"), carol }, { QStringLiteral("is_notice"), 0 } });
        QTRY_COMPARE(f.conversation(carol)->isNotice(), 0);
        f.pushEvent(QStringLiteral("setIsNotice"), { { QStringLiteral("id"), carol } });
        QTRY_COMPARE(f.conversation(carol)->isNotice(), 1);
    }

    void contactAndGroupEvents()
    {
        auto& f = *m_f;
        const auto contact = [&f](const QString& id) -> std::optional<Contact> {
            for (const Contact& c : vt::test::await(ContactDao(f.db()).allContacts())) {
                if (c.id() == id) {
                    return c;
                }
            }
            return std::nullopt;
        };
        // A new friend: contact and conversation.
        f.pushEvent(QStringLiteral("appendContact"), f.demo.store().friendContactJson(alice, dave));
        QTRY_VERIFY(contact(dave).has_value());
        QTRY_VERIFY(f.conversation(dave).has_value());

        // A group without "is_group" is a group; the connection is bound to it.
        f.demo.loopback().clearRequests();
        DemoGroup& g = f.demo.store().addGroup(QStringLiteral("读书会"), carol, { carol, alice });
        QJsonObject added = f.demo.store().groupContactJson(g, alice);
        added.remove(QStringLiteral("is_group"));
        f.pushEvent(QStringLiteral("addGroup"), added);
        const QString gid = g.conversationId();
        QTRY_VERIFY(f.conversation(gid).has_value());
        QCOMPARE(f.conversation(gid)->isGroup(), 1);
        QCOMPARE(contact(gid)->isGroup(), 1);
        QTRY_COMPARE(
            f.demo.loopback().requestsTo(QStringLiteral("/common/pub/bindGroup")).size(), 1);
        QCOMPARE(f.demo.loopback()
                     .requestsTo(QStringLiteral("/common/pub/bindGroup"))
                     .at(0)
                     .json()
                     .value(u"group_id")
                     .toString(),
            gid);

        f.pushEvent(QStringLiteral("editGroupName"),
            { { QStringLiteral("id"), gid },
                { QStringLiteral("displayName"), QStringLiteral("读书会2") } });
        QTRY_COMPARE(f.conversation(gid)->displayName(), QStringLiteral("读书会2"));
        QCOMPARE(contact(gid)->displayName(), QStringLiteral("读书会2"));

        // Another member leaving changes nothing; my removal takes the group away.
        f.send(carol, gid, QStringLiteral("欢迎"));
        QTRY_COMPARE(f.messages(gid).size(), 1);
        f.pushEvent(QStringLiteral("removeUser"),
            { { QStringLiteral("user_id"), bob }, { QStringLiteral("group_id"), gid } });
        f.pushEvent(QStringLiteral("removeUser"),
            { { QStringLiteral("user_id"), alice }, { QStringLiteral("group_id"), gid } });
        QTRY_VERIFY(!f.conversation(gid).has_value());
        QVERIFY(f.messages(gid).isEmpty());
        QVERIFY(!contact(gid).has_value());

        // "removeGroup" by "group_id".
        QVERIFY(f.conversation(productGroup).has_value());
        f.pushEvent(
            QStringLiteral("removeGroup"), { { QStringLiteral("group_id"), productGroup } });
        QTRY_VERIFY(!f.conversation(productGroup).has_value());
        QVERIFY(!contact(productGroup).has_value());
    }

    void skippedFramesAndLoggedOut()
    {
        auto& f = *m_f;
        WsEvent empty;
        empty.type = QStringLiteral("simple");
        QVERIFY(!vt::test::await(f.sync().handleIncoming(empty)));
        WsEvent orphan = empty;
        orphan.setData({ { QStringLiteral("content"), QStringLiteral("无主") } });
        QVERIFY(!vt::test::await(f.sync().handleIncoming(orphan)));
        // A call record from the call subsystem: stored, no alert.
        const int alerts = f.alerter->alerts;
        WsEvent call = empty;
        call.setData({ { QStringLiteral("id"), 987654 },
            { QStringLiteral("msg_id"), QStringLiteral("call-1") },
            { QStringLiteral("toContactId"), alice }, { QStringLiteral("toUser"), bob },
            { QStringLiteral("fromUser"), QJsonObject { { QStringLiteral("id"), bob } } },
            { QStringLiteral("type"), QStringLiteral("webrtc") },
            { QStringLiteral("content"), QStringLiteral("通话时长 00:12") } });
        QVERIFY(vt::test::await(f.sync().handleIncoming(call, false)));
        QVERIFY(!vt::test::await(f.sync().handleIncoming(call, false))); // repeated
        QCOMPARE(f.alerter->alerts, alerts);

        vt::test::await(f.sync().onLoggedOut());
        QVERIFY(vt::test::await(ContactDao(f.db()).allContacts()).isEmpty());
    }

    // A server that sends a new event type in every frame: the router keeps and logs only the
    // first few, and the messages behind them still arrive.
    void inventedEventTypesStayBounded()
    {
        auto& f = *m_f;
        const qsizetype known = f.ws().router().unknownTypes().size();
        vt::test::LogCapture log;
        for (int i = 0; i < 2000; ++i) {
            f.pushEvent(QStringLiteral("invented-%1").arg(i), {});
        }
        const qint64 before = unreadOf(f, bob);
        f.send(bob, alice, QStringLiteral("发明的类型之后"));
        QTRY_COMPARE_WITH_TIMEOUT(unreadOf(f, bob), before + 1, 20000);
        QCOMPARE(f.ws().router().unknownTypes().size(), WsRouter::kMaxUnknownTypes);
        QCOMPARE(
            log.count(QStringLiteral("[WS] 收到未处理的事件")), WsRouter::kMaxUnknownTypes - known);
        QCOMPARE(log.count(QStringLiteral("[WS] 未处理的事件类型过多")), 1);
    }

    // Ids and names from a server reach the log clipped: a 10 000-digit conversation id and a
    // sender name as long make no long line.
    void longIdsAreClippedInLogs()
    {
        auto& f = *m_f;
        QLoggingCategory::setFilterRules(QStringLiteral("vantorell.*.info=true"));
        vt::test::LogCapture log;
        const QString longId = QString(10000, u'7');
        f.pushEvent(QStringLiteral("simple"),
            QJsonObject { { QStringLiteral("id"), 770001 },
                { QStringLiteral("msg_id"), QStringLiteral("long-id-1") },
                { QStringLiteral("toContactId"), longId },
                { QStringLiteral("fromUser"),
                    QJsonObject { { QStringLiteral("id"), longId },
                        { QStringLiteral("displayName"), QString(10000, u'n') } } },
                { QStringLiteral("content"), QStringLiteral("很长的编号") } });
        const qint64 before = unreadOf(f, bob);
        f.send(bob, alice, QStringLiteral("后面一条"));
        QTRY_COMPARE(unreadOf(f, bob), before + 1);
        QVERIFY(!log.lines().isEmpty());
        for (const QString& line : log.lines()) {
            QVERIFY2(line.size() <= 1000, qPrintable(line.left(120)));
        }
        QLoggingCategory::setFilterRules(QString());
    }

    // Only a text or an integer names the conversation; any other type reads as missing and
    // the frame is dropped with one log line (no junk row such as {"a":1}).
    void recipientOfTheWrongTypeIsDropped_data()
    {
        QTest::addColumn<QJsonValue>("recipient");
        QTest::addColumn<bool>("stored");
        QTest::newRow("object") << QJsonValue(QJsonObject { { QStringLiteral("a"), 1 } }) << false;
        QTest::newRow("list") << QJsonValue(QJsonArray { alice }) << false;
        QTest::newRow("boolean") << QJsonValue(true) << false;
        QTest::newRow("fraction") << QJsonValue(10001.5) << false;
        QTest::newRow("null") << QJsonValue() << false;
        QTest::newRow("text") << QJsonValue(alice) << true;
        QTest::newRow("integer") << QJsonValue(alice.toLongLong()) << true;
    }
    void recipientOfTheWrongTypeIsDropped()
    {
        QFETCH(QJsonValue, recipient);
        QFETCH(bool, stored);
        auto& f = *m_f;
        vt::test::LogCapture log;
        DemoMessage m;
        m.from = dave;
        m.to = alice;
        m.content = QStringLiteral("收件人字段的类型不对");
        const DemoMessage sent = f.demo.store().addMessage(m);
        QJsonObject frame = f.frameOf(sent, alice);
        QJsonObject data = frame.value(u"data").toObject();
        data.insert(QStringLiteral("toContactId"), recipient);
        frame.insert(QStringLiteral("data"), data);
        f.demo.loopback().push(frame);
        // A good message behind it shows that the first one was handled.
        const qint64 before = unreadOf(f, bob);
        f.send(bob, alice, QStringLiteral("后面一条"));
        QTRY_COMPARE(unreadOf(f, bob), before + 1);

        QCOMPARE(f.message(dave, sent.serverId).has_value(), stored);
        QCOMPARE(log.count(QStringLiteral("[聊天] 消息没有归属会话，已跳过")), stored ? 0 : 1);
        QVERIFY(!f.conversation(QStringLiteral("{\"a\":1}")).has_value());
        QVERIFY(!f.conversation(QStringLiteral("[\"10001\"]")).has_value());
        QVERIFY(!f.conversation(QStringLiteral("true")).has_value());
        for (const QString& line : log.lines()) {
            QVERIFY2(!line.contains(m.content), qPrintable(line)); // message text stays private
        }
    }

    // Message frames reach the pipeline on a quick look at their last member, "type", and are
    // decoded whole on its own thread: a frame that is not one JSON object after all is
    // refused there as the socket's reader refuses any other (one short log line, nothing
    // stored), and the messages behind it still arrive.
    void brokenMessageFramesAreRefused_data()
    {
        QTest::addColumn<QString>("flaw"); // what is done to the server's frame
        QTest::addColumn<bool>("stored");
        QTest::newRow("intact") << QString() << true;
        QTest::newRow("number with a leading zero") << QStringLiteral("zero") << false;
        QTest::newRow("data left open") << QStringLiteral("open") << false;
        QTest::newRow("comma before a brace") << QStringLiteral("comma") << false;
        QTest::newRow("another object first") << QStringLiteral("two") << false;
    }
    void brokenMessageFramesAreRefused()
    {
        QFETCH(QString, flaw);
        QFETCH(bool, stored);
        auto& f = *m_f;
        DemoMessage m;
        m.from = dave;
        m.to = alice;
        m.content = QStringLiteral("坏掉的报文");
        const DemoMessage sent = f.demo.store().addMessage(m);
        // As the server writes it: keys in order, so "data" comes before "type".
        QByteArray text = json::encode(f.frameOf(sent, alice));
        QVERIFY(text.endsWith(R"(},"type":"simple"})"));
        const QByteArray id = "\"id\":" + QByteArray::number(sent.serverId);
        QVERIFY(text.contains(id));
        if (flaw == u"zero") {
            text.replace(id, "\"id\":0" + QByteArray::number(sent.serverId));
        } else if (flaw == u"open") {
            text.replace(R"(},"type":"simple"})", R"(,"type":"simple"})");
        } else if (flaw == u"comma") {
            text.replace(R"(},"type":"simple"})", R"(,},"type":"simple"})");
        } else if (flaw == u"two") {
            text.prepend(R"({"type":"simple"})");
        }
        vt::test::LogCapture log;
        f.demo.loopback().pushText(text);
        const qint64 before = unreadOf(f, bob);
        f.send(bob, alice, QStringLiteral("后面一条"));
        QTRY_COMPARE(unreadOf(f, bob), before + 1);

        QCOMPARE(f.message(dave, sent.serverId).has_value(), stored);
        QCOMPARE(log.count(QStringLiteral("[WS] 无法解析的报文：")), stored ? 0 : 1);
        QCOMPARE(log.count(QStringLiteral("[聊天] simple 事件没有 data 字段")), 0);
        QCOMPARE(log.count(QStringLiteral("[聊天] 消息没有归属会话")), 0);
    }

private:
    std::unique_ptr<ChatSyncFixture> m_f;
};

VT_TEST_GUILESS_MAIN(TestChatSync)
#include "test_chat_sync.moc"
