/*
 * Checks the conversation and search repositories and the visible chat list, each test against its
 * own environment with a scripted backend, a manual clock and a database file. A reply is scripted
 * first, a repository call is run to its end with finish, and the outcome is read back through the
 * repository, the log, the recorded requests or raw SQL. Backend handlers run while a request is
 * being answered, which lets a test change local rows in the middle of a sync. Coroutines that
 * must run beside the test body are kept in m_pending.
 */
#include "core/net/api_exception.h"
#include "data/db/contact_dao.h"
#include "data/db/conversation_dao.h"
#include "data/repo/conversation_repository.h"
#include "data/repo/search_repository.h"
#include "data/store/cleared_chats_store.h"
#include "data/store/hidden_conversations_notifier.h"
#include "domain/chat_repo/visible_conversations.h"
#include "repo_fixture.h"
#include "test_main.h"
#include "test_text.h"

#include <QSignalSpy>

#include <algorithm>
#include <array>
#include <vector>

using namespace vt;
using namespace vt::test;

namespace {

// Builds the message through the server JSON parser, so a test feeds the repository the same form
// a real push has. The sender's display name is fixed at "Sender", which shows where a
// conversation got its name.
Message push(const QString& conv, const QString& from, qint64 sendTime, QStringList at = {},
    qint64 isGroup = 0, const QString& content = s("hello"))
{
    // The id comes from the send time, so pushes less than 100000 ms apart get different ids:
    // kStart to kStart + 11 give twelve. Two pushes with the same time share an id.
    QJsonObject j { { s("id"), sendTime % 100000 }, { s("content"), content },
        { s("type"), s("text") }, { s("sendTime"), sendTime }, { s("is_group"), isGroup },
        { s("at"), QJsonArray::fromStringList(at) },
        { s("fromUser"), QJsonObject { { s("id"), from }, { s("displayName"), s("Sender") } } } };
    return Message::fromServerJson(j, conv);
}

// The preview text is fixed at "server", so a test can tell the list's copy of a row from a local
// text such as "mine" or "fresh".
QJsonObject serverConversation(const QString& id, qint64 lastSendTime, qint64 unread = 0)
{
    return { { s("id"), id }, { s("displayName"), s("S-") + id }, { s("lastContent"), s("server") },
        { s("lastSendTime"), lastSendTime }, { s("unread"), unread } };
}

} // namespace

// Qt Test calls init before and cleanup after each test function, so rows, scripted replies, log
// lines and clock time from one test cannot reach the next.
class TestChatRepo : public QObject {
    Q_OBJECT

    std::unique_ptr<RepoEnv> m_env;
    // Tasks that were started but that no test statement awaits. They are held here so that the
    // task objects outlive the handler or loop that made them.
    std::vector<QCoro::Task<>> m_pending;

    RepoEnv& env() { return *m_env; }
    ConversationRepository& repo() { return env().c.get<ConversationRepository>(); }
    // Reads the row afresh and returns it by value, so a result taken before a write does not
    // follow that write. A missing row ends the whole program through qFatal; a test that expects
    // absence calls find itself.
    Conversation stored(const QString& id)
    {
        const auto c = finish(repo().find(id));
        if (!c) {
            qFatal("no conversation %s", qPrintable(id));
        }
        return *c;
    }

private Q_SLOTS:
    void init() { m_env = std::make_unique<RepoEnv>(); }
    void cleanup()
    {
        // The pending coroutines hold references to the repository inside the environment, so they
        // go before the environment does.
        m_pending.clear();
        m_env.reset();
    }

    // ---- incoming messages ----

    void applyIncoming()
    {
        const qint64 t = RepoEnv::kStart;
        // A mention in a conversation that does not exist yet creates it, counted.
        auto made
            = finish(repo().applyIncomingMessage(push(s("u2"), s("u2"), t, { s("me") }), s("me")));
        // The result is empty when a message is refused, so it is checked before it is read.
        QVERIFY(made);
        QCOMPARE(made->unread(), 1);
        QCOMPARE(made->isAt(), 1);
        QCOMPARE(stored(s("u2")).displayName(), s("Sender"));

        // My own message moves the preview and time, not the count.
        finish(repo().renameLocal(s("u2"), s("Renamed meanwhile")));
        finish(
            repo().applyIncomingMessage(push(s("u2"), s("me"), t + 10, {}, 0, s("mine")), s("me")));
        Conversation c = stored(s("u2"));
        QCOMPARE(c.unread(), 1);
        QCOMPARE(c.lastContent(), s("mine"));
        QCOMPARE(c.lastSendTime(), t + 10);
        QCOMPARE(c.displayName(), s("Renamed meanwhile")); // only the preview fields change

        // An older message counts but does not rewind the preview.
        finish(repo().applyIncomingMessage(
            push(s("u2"), s("u2"), t - 5000, {}, 0, s("late")), s("me")));
        c = stored(s("u2"));
        QCOMPARE(c.unread(), 2);
        QCOMPARE(c.lastContent(), s("mine"));

        // The "system" conversation and an empty conversation id are both refused: the result is
        // empty, and no "system" row appears.
        QVERIFY(!finish(repo().applyIncomingMessage(push(s("system"), s("x"), t), s("me"))));
        QVERIFY(!finish(repo().applyIncomingMessage(push(QString(), s("x"), t), s("me"))));
        QVERIFY(!finish(repo().find(s("system"))));
    }

    // A group made by a push takes its name from the contact row, never from the sender.
    void applyIncoming_groupName()
    {
        // The contact row has to exist before the push arrives. The push names its sender
        // "Sender", so "Team" can only come from this row.
        finish(ContactDao(env().c.get<AppDatabase>(), env().clock)
                   .upsertContact(Contact::fromServerJson({ { s("group_id"), s("group-1") },
                       { s("name"), s("Team") }, { s("is_group"), 1 } })));
        finish(repo().applyIncomingMessage(
            push(s("group-1"), s("u5"), RepoEnv::kStart, {}, 1), s("me")));
        QCOMPARE(stored(s("group-1")).displayName(), s("Team"));
    }

    // Messages applied at the same moment never lose a count.
    void applyIncoming_concurrent()
    {
        // QCoro tasks begin to run when they are created, so all twelve calls are under way before
        // the first is awaited. Awaiting inside the loop would run them one after another and
        // prove nothing about lost counts.
        std::vector<QCoro::Task<std::optional<Conversation>>> running;
        for (int i = 0; i < 12; ++i) {
            running.push_back(repo().applyIncomingMessage(
                push(s("u3"), s("u3"), RepoEnv::kStart + i,
                    i % 3 == 0 ? QStringList { s("me") } : QStringList {}),
                s("me")));
        }
        for (auto& task : running) {
            finish(std::move(task));
        }
        QCOMPARE(stored(s("u3")).unread(), 12);
        // Mentions go out for i = 0, 3, 6 and 9, hence four of the twelve.
        QCOMPARE(stored(s("u3")).isAt(), 4);
    }

    // ---- list sync ----

    void sync()
    {
        ConversationRepository& r = repo();
        // The time given here is that of the last message. The time a row was written comes from
        // the clock instead, and the two are independent.
        auto local = [&](const QString& id, qint64 time) {
            finish(r.upsert(Conversation::fromServerJson(serverConversation(id, time))));
        };
        local(s("keep-draft"), 100);
        finish(r.saveDraft(s("keep-draft"), s("half a sentence")));
        local(s("stale"), 100);
        local(s("cleared"), 100);
        finish(env().c.get<ClearedChatsStore>().mark(s("cleared"), { s("m1") }, RepoEnv::kStart));
        // The clock moves on so that the three rows above carry an earlier write time than the
        // syncs that follow.
        env().clock->advance(1000);

        // An empty list never empties the cache.
        env().backend.queueReply(s("/enterprise/im/getContacts"), listReply({}));
        // The return value is the number of conversations taken from the list, here none, while
        // the three local rows stay.
        QCOMPARE(finish(r.syncFromServer()), 0);
        QCOMPARE(finish(r.all()).size(), 3);
        QVERIFY(env().log.has(s("[会话] 服务端返回空列表，保留本地缓存（不清空聊天列表）")));

        // While the list travels, a message arrives and a new chat starts here: both rows are
        // newer than the list and stay as they are.
        env().backend.setHandler(s("/enterprise/im/getContacts"), [this](const RecordedRequest&) {
            // The request left at kStart + 1000. Moving the clock inside the handler gives the two
            // local writes the time kStart + 2000, later than the start of the sync whose list is
            // about to arrive.
            env().clock->advance(1000);
            // The repository is passed as a parameter and not captured: a coroutine keeps its
            // parameters in its own frame, while captures live in the lambda object, which is gone
            // after this statement.
            m_pending.push_back([](ConversationRepository& r) -> QCoro::Task<> {
                co_await r.applyIncomingMessage(
                    push(s("keep-draft"), s("x"), RepoEnv::kStart + 9000, {}, 0, s("fresh")),
                    s("me"));
                co_await r.applyIncomingMessage(
                    push(s("brand-new"), s("y"), RepoEnv::kStart + 9000), s("me"));
            }(repo()));
            // Each entry tests one rule. "keep-draft" brings an unread count of 7 that must not
            // win over the fresh local row, "cleared" has the same last time as its clear mark,
            // "other" is new, and the last has no id. "stale" is left out of the list.
            return listReply({ serverConversation(s("keep-draft"), 200, 7),
                serverConversation(s("cleared"), RepoEnv::kStart, 3),
                serverConversation(s("other"), 300),
                QJsonObject { { s("displayName"), s("no id") } } });
        });
        // Four entries came and the one without an id is dropped, so three are counted.
        QCOMPARE(finish(r.syncFromServer()), 3);

        QStringList ids;
        for (const Conversation& c : finish(r.all())) {
            ids << c.id();
        }
        // The ids are sorted because only membership matters here. "stale" is gone: the list did
        // not name it and nothing changed it during the sync.
        ids.sort();
        QCOMPARE(ids, (QStringList { s("brand-new"), s("cleared"), s("keep-draft"), s("other") }));
        const Conversation kept = stored(s("keep-draft"));
        QCOMPARE(kept.lastContent(), s("fresh"));
        // One pushed message makes one unread; the 7 from the list was not taken.
        QCOMPARE(kept.unread(), 1);
        QCOMPARE(kept.draft(), s("half a sentence"));
        // The chat cleared here keeps a blank preview while its last message is the same.
        const Conversation cleared = stored(s("cleared"));
        QCOMPARE(cleared.lastContent(), s(""));
        QCOMPARE(cleared.unread(), 0);
        QCOMPARE(stored(s("other")).lastContent(), s("server"));

        // A later sync without local changes writes the server's copy, drafts still kept.
        env().clock->advance(1000);
        // The handler is replaced by an empty one before the plain reply is set, so this sync
        // brings no further local messages with it.
        env().backend.setHandler(s("/enterprise/im/getContacts"), {});
        env().backend.setReply(s("/enterprise/im/getContacts"),
            listReply({ serverConversation(s("keep-draft"), 10000, 2),
                serverConversation(s("cleared"), RepoEnv::kStart + 60000, 1) }));
        finish(r.syncFromServer());
        // "brand-new" and "other" are missing from this list and had no local change during the
        // sync, so both rows leave. Being newer protected "brand-new" only from the earlier list.
        QCOMPARE(finish(r.all()).size(), 2);
        QCOMPARE(stored(s("keep-draft")).unread(), 2);
        QCOMPARE(stored(s("keep-draft")).draft(), s("half a sentence"));
        QCOMPARE(stored(s("cleared")).lastContent(), s("server")); // a newer message shows
    }

    // A list equal to the stored rows writes nothing, so the list on screen is not read
    // again. When one row changed, only it is written, and the list read after it keeps the
    // other rows' texts shared with the list before instead of holding a second copy.
    void sync_writesOnlyDifferences()
    {
        ConversationRepository& r = repo();
        const QString path = s("/enterprise/im/getContacts");
        QJsonArray list { serverConversation(s("a"), 100, 1), serverConversation(s("b"), 200),
            serverConversation(s("c"), 300) };
        env().backend.setReply(path, listReply(list));
        QCOMPARE(finish(r.syncFromServer()), 3);
        auto watch = r.watch();
        // The spy is attached before start, so the first result cannot slip by unseen.
        QSignalSpy ready(watch.get(), &QueryWatch::resultReady);
        watch->start();
        QVERIFY(ready.wait(5000));
        // A copy, not a reference: the watch replaces its result later, and the comparison at the
        // end needs the old strings still alive.
        const QList<Conversation> before = watch->result();
        QCOMPARE(before.size(), 3);
        QSignalSpy changed(&env().c.get<AppDatabase>(), &AppDatabase::tablesChanged);
        // Reads the write time straight from the database file, past the repository, so a needless
        // rewrite with equal content would still show.
        const auto stamp = [this](const char* id) {
            return Sql(env().dbPath())
                .one(s("SELECT updated_at FROM db_conversations WHERE id = '") + s(id) + u'\'');
        };
        const QString stampA = stamp("a");

        // Without this step a rewritten row would get the same time as before, and the next check
        // could not tell a write from no write.
        env().clock->advance(1000);
        // The count is still three although nothing is written: it counts the conversations in the
        // list, not the changed rows.
        QCOMPARE(finish(r.syncFromServer()), 3);
        QCOMPARE(stamp("a"), stampA);

        QJsonObject b = list.at(1).toObject();
        b.insert(s("lastContent"), s("changed"));
        // The object taken from the array is a copy, so the changed one has to be put back.
        list.replace(1, b);
        env().backend.setReply(path, listReply(list));
        env().clock->advance(1000);
        QCOMPARE(finish(r.syncFromServer()), 3);
        // The new result may come while the sync is finished, before a wait would listen.
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 2, 10000);
        // Announcements keep their order: one from the unchanged list would have come first.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(stamp("a"), stampA);
        // The clock moved twice by 1000 ms since the start, and only the second move was followed
        // by a write to this row.
        QCOMPARE(stamp("b"), QString::number(RepoEnv::kStart + 2000));

        const QList<Conversation>& after = watch->result();
        QCOMPARE(after.size(), 3);
        for (int i = 0; i < after.size(); ++i) {
            const Conversation& was = before.at(i);
            const Conversation& now = after.at(i);
            QCOMPARE(now.id(), was.id());
            // A row that changed is expected to be new as a whole: only the preview of "b"
            // differs, yet its unchanged name is not shared either. For "a" and "c" both strings
            // must point to the old data.
            QCOMPARE(now.displayName().isSharedWith(was.displayName()), now.id() != u"b");
            QCOMPARE(now.lastContent().isSharedWith(was.lastContent()), now.id() != u"b");
        }
        QCOMPARE(stored(s("b")).lastContent(), s("changed"));
    }

    // Syncs asked for while one runs wait for it: one list at a time, each still sent and
    // written, and each caller gets its own answer or failure.
    void sync_oneAtATime()
    {
        ConversationRepository& r = repo();
        int finished = 0;
        // The signal marks the end of a sync, failed ones included, as the final count of three
        // shows.
        QObject::connect(&r, &ConversationRepository::listSyncFinished, &r, [&] { ++finished; });
        QList<int> finishedBeforeRequest;
        env().backend.setHandler(s("/enterprise/im/getContacts"), [&](const RecordedRequest&) {
            // Notes how many syncs had ended when each request came in. One at a time gives 0, 1,
            // 2; two requests in flight together would repeat a number.
            finishedBeforeRequest << finished;
            const int n = int(finishedBeforeRequest.size());
            // Only the second request fails, which puts a failure between two successes and shows
            // that it neither stops the queue nor reaches another caller. Each good list names a
            // different conversation, n1 or n3.
            ScriptedReply reply = n == 2
                ? ScriptedReply::envelope(500, {}, s("坏了"))
                : listReply({ serverConversation(s("n") + QString::number(n), n) });
            reply.delayMs = 100; // a parallel request would arrive meanwhile
            return reply;
        });

        struct Outcome {
            std::optional<int> count;
            bool failed = false;
            [[nodiscard]] bool done() const { return count || failed; }
        };
        // The coroutines write their answers into these elements by reference, so the array must
        // stay in place until all three are done.
        std::array<Outcome, 3> outcomes;
        for (Outcome& o : outcomes) {
            m_pending.push_back([](ConversationRepository& r, Outcome& o) -> QCoro::Task<> {
                try {
                    o.count = co_await r.syncFromServer();
                } catch (const ApiException&) {
                    // Caught inside the coroutine, so that a failed sync also counts as finished
                    // and the wait below can end.
                    o.failed = true;
                }
            }(r, o));
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(outcomes.cbegin(), outcomes.cend(),
                                     [](const Outcome& o) { return o.done(); }),
            10000);
        QCOMPARE(finishedBeforeRequest, (QList<int> { 0, 1, 2 }));
        QCOMPARE(outcomes[0].count, std::optional<int>(1));
        QVERIFY(outcomes[1].failed);
        QCOMPARE(outcomes[2].count, std::optional<int>(1));
        QCOMPARE(finished, 3);
        // The third list was not just fetched but written, even though the sync before it failed.
        QVERIFY(finish(r.find(s("n3"))).has_value());
    }

    // Each end of a sync signalled three times over, and a burst while the first runs: every
    // waiting caller wakes once per wait, sees whether a sync still runs, and the lists still
    // go one at a time, each answered.
    void sync_repeatedFinishSignalsWakeWaitersOnce()
    {
        ConversationRepository& r = repo();
        int finished = 0;
        bool echoing = false;
        QObject::connect(&r, &ConversationRepository::listSyncFinished, &r, [&] {
            // The two signals emitted below come straight back into this slot. The flag stops them
            // here; without it the slot would call itself without end.
            if (echoing) {
                return;
            }
            // Counts real ends only: listeners see three signals for each sync, but this number
            // rises by one.
            ++finished;
            echoing = true;
            Q_EMIT r.listSyncFinished();
            Q_EMIT r.listSyncFinished();
            echoing = false;
        });
        QList<int> finishedBeforeRequest;
        env().backend.setHandler(s("/enterprise/im/getContacts"), [&](const RecordedRequest&) {
            finishedBeforeRequest << finished;
            const int n = int(finishedBeforeRequest.size());
            ScriptedReply reply = listReply({ serverConversation(s("n") + QString::number(n), n) });
            reply.delayMs = 100;
            return reply;
        });
        std::array<std::optional<int>, 3> counts;
        for (std::optional<int>& count : counts) {
            m_pending.push_back(
                [](ConversationRepository& r, std::optional<int>& count) -> QCoro::Task<> {
                    count = co_await r.syncFromServer();
                }(r, count));
        }
        // The second and third wait on the first; this burst comes before any wake-up runs.
        echoing = true;
        for (int i = 0; i < 3; ++i) {
            Q_EMIT r.listSyncFinished();
        }
        echoing = false;
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(counts.cbegin(), counts.cend(),
                                     [](const std::optional<int>& c) { return c.has_value(); }),
            10000);
        QCOMPARE(finishedBeforeRequest, (QList<int> { 0, 1, 2 }));
        for (const std::optional<int>& count : counts) {
            QCOMPARE(count, std::optional<int>(1));
        }
        QCOMPARE(finished, 3);
    }

    void sync_failurePassesOn()
    {
        finish(repo().upsert(Conversation::fromServerJson(serverConversation(s("a"), 1))));
        env().backend.setReply(
            s("/enterprise/im/getContacts"), ScriptedReply::envelope(500, {}, s("坏了")));
        // The error leaves through the awaited call, and the row stored before it must survive.
        QVERIFY_THROWS_EXCEPTION(ApiException, finish(repo().syncFromServer()));
        QCOMPARE(finish(repo().all()).size(), 1);
    }

    // ---- list operations: local first ----

    void listOperations()
    {
        finish(repo().upsert(Conversation::fromServerJson(serverConversation(s("g"), 1, 5))));
        env().backend.setReply(
            s("/enterprise/im/setChatTop"), ScriptedReply::envelope(500, {}, s("置顶坏了")));
        // The server refuses, yet the call does not throw: the failure goes to the log only.
        finish(repo().setTop(s("g"), true, 1));
        QCOMPARE(stored(s("g")).isTop(), 1); // the local change stays
        QVERIFY(env().log.has(s("[会话] 置顶同步失败：置顶坏了")));
        // The row was built without is_group, so the 1 in the request comes from the argument.
        QCOMPARE(env().backend.requestsTo(s("/enterprise/im/setChatTop")).first().json(),
            (QJsonObject { { s("id"), s("g") }, { s("is_top"), 1 }, { s("is_group"), 1 } }));

        finish(repo().setNotice(s("g"), false, 1));
        QCOMPARE(stored(s("g")).isNotice(), 0);

        env().backend.setReply(
            s("/enterprise/im/readAtMsg"), ScriptedReply::envelope(500, {}, s("at 坏了")));
        // Notices raised by the refused call above are let through before the baseline is read, so
        // they are not blamed on clearAt.
        env().flush();
        const int shown = env().notices;
        finish(repo().clearAt(s("g")));
        env().flush();
        QCOMPARE(env().notices, shown); // quiet call
        QVERIFY(env().log.has(s("[会话] 清 @ 失败：at 坏了")));

        finish(repo().markUnread(s("g")));
        QCOMPARE(stored(s("g")).unread(), 1); // exactly 1, whatever it was

        // An empty field in the patch means "leave as it is": isNotice keeps the 0 set above,
        // while isTop 0 is a real value and overwrites the 1.
        finish(repo().applyServerPatch(
            s("g"), { .displayName = s("New"), .isNotice = {}, .isTop = 0 }));
        QCOMPARE(stored(s("g")).displayName(), s("New"));
        QCOMPARE(stored(s("g")).isTop(), 0);
        QCOMPARE(stored(s("g")).isNotice(), 0);

        finish(repo().remove(s("g"), 1));
        QVERIFY(!finish(repo().find(s("g"))));
        QCOMPARE(env().backend.requestsTo(s("/enterprise/im/delChat")).first().json(),
            (QJsonObject { { s("id"), s("g") }, { s("is_group"), 1 } }));
    }

    // ---- conversations on demand and search ----

    void ensureAndSearch()
    {
        const Contact contact = Contact::fromServerJson(
            { { s("id"), s("u7") }, { s("realname"), s("Real") }, { s("is_online"), 1 } });
        const Conversation made = finish(repo().ensureFromContact(contact));
        // The contact has no displayName, so realname fills in.
        QCOMPARE(made.displayName(), s("Real"));
        QCOMPARE(made.isNotice(), 1);
        QCOMPARE(stored(s("u7")).isOnline(), 1);
        finish(repo().saveDraft(s("u7"), s("kept")));
        // A second call finds the stored row and returns it with its draft instead of building it
        // again from the contact.
        QCOMPARE(finish(repo().ensureFromContact(contact)).draft(), s("kept"));

        SearchRepository& search = env().c.get<SearchRepository>();
        QVERIFY(finish(search.ensureChatWith(s("u7")))); // stored: no request
        QVERIFY(!finish(search.ensureChatWith({})));
        // Covers everything so far: making a chat from a contact, finding a stored one and
        // refusing an empty id all stay local.
        QVERIFY(env().backend.requests().isEmpty());

        env().backend.queueReply(s("/enterprise/im/getUserInfo"),
            ScriptedReply::envelope(0,
                QJsonObject { { s("contactInfo"),
                    QJsonObject { { s("id"), s("u8") }, { s("displayName"), s("Eight") } } } }));
        QVERIFY(finish(search.ensureChatWith(s("u8"))));
        QCOMPARE(stored(s("u8")).displayName(), s("Eight"));

        // A successful answer without the contact and an outright failure, scripted next, both end
        // in false without an exception; only the log line tells them apart.
        env().backend.queueReply(
            s("/enterprise/im/getUserInfo"), ScriptedReply::envelope(0, QJsonObject {}));
        QVERIFY(!finish(search.ensureChatWith(s("u9"))));
        QVERIFY(env().log.has(s("[搜索] getUserInfo 没给 contactInfo，进不了聊天：u9")));
        env().backend.queueReply(
            s("/enterprise/im/getUserInfo"), ScriptedReply::envelope(500, {}, s("查不到")));
        QVERIFY(!finish(search.ensureChatWith(s("u9"))));
        QVERIFY(env().log.has(s("[搜索] 取用户信息失败：查不到")));

        // Blank keywords send nothing; others travel trimmed and literally, wildcards and
        // quotes included.
        env().backend.clearRequests();
        QVERIFY(finish(search.searchUsers(s("  \t "))).isEmpty());
        QVERIFY(env().backend.requests().isEmpty());
        env().backend.setReply(s("/enterprise/im/searchUser"),
            listReply({ QJsonObject { { s("user_id"), s("u1") }, { s("realname"), s("Uma") },
                            { s("friend"), s("1") } },
                QJsonObject { { s("realname"), s("no id") } } }));
        const auto found = finish(search.searchUsers(s(" 50%_o'k ")));
        QCOMPARE(found.size(), 1); // the row without a user id is skipped
        QCOMPARE(found.first().toString(), s("UserSearchResult(u1, Uma, friend=true)"));
        QCOMPARE(env().backend.requests().first().json(),
            (QJsonObject { { s("keywords"), s("50%_o'k") } }));
        env().backend.setReply(
            s("/enterprise/im/searchUser"), ScriptedReply::envelope(500, {}, s("x")));
        QVERIFY(finish(search.searchUsers(s("a"))).isEmpty());
        QVERIFY(env().log.has(s("[搜索] 搜人失败：x")));
    }

    void recordAndContext()
    {
        SearchRepository& search = env().c.get<SearchRepository>();
        env().backend.setReply(s("/enterprise/im/getMessageList"),
            ScriptedReply::page({ QJsonObject { { s("id"), 9 }, { s("sendTime"), 20 } },
                                    QJsonObject { { s("id"), 3 }, { s("sendTime"), 10 } },
                                    QJsonObject { { s("content"), s("skipped") } } },
                23));
        const MessageRecordPage page
            = finish(search.recordPage(s("g1"), 1, s("  100%_o'k "), 2, s("all")));
        QCOMPARE(page.total, 23);
        QCOMPARE(page.messages.size(), 2);
        // The server's rows came with times 20 and 10; the page holds them oldest first, so id 3
        // leads. The row without an id is dropped, while the total stays the server's 23.
        QCOMPARE(page.messages.first().serverId(), std::optional<qint64>(3));
        // The rows name no conversation, so the id asked for is used.
        QCOMPARE(page.messages.first().conversationId(), s("g1"));
        QCOMPARE(env().backend.requests().first().json(),
            (QJsonObject { { s("toContactId"), s("g1") }, { s("is_group"), 1 },
                { s("type"), s("all") }, { s("keywords"), s("100%_o'k") }, { s("page"), 2 },
                { s("limit"), 10 } }));

        env().backend.setReply(s("/enterprise/im/getMessageContext"),
            listReply({ QJsonObject { { s("msg_id"), s("m2") }, { s("toUser"), s("u4") } } }));
        const QList<Message> around = finish(search.contextMessages(1, 0, s("m1")));
        QCOMPARE(around.size(), 1);
        // Here no conversation id is passed in; it is worked out from the row, which names only
        // toUser.
        QCOMPARE(around.first().conversationId(), s("u4"));
        QCOMPARE(env().backend.requests().last().json(),
            (QJsonObject {
                { s("msg_id"), s("m1") }, { s("is_group"), 0 }, { s("direction"), 1 } }));
    }

    // ---- the visible list and the badge ----

    void visibleList()
    {
        VisibleConversations& visible = env().c.get<VisibleConversations>();
        QSignalSpy changed(&visible, &VisibleConversations::changed);
        // The first signal marks the end of the first load, even with nothing to show; before it,
        // an empty list could just mean "still loading".
        QVERIFY(changed.wait(5000));
        QVERIFY(!visible.loading());
        QCOMPARE(visible.conversations().size(), 0);

        finish(repo().upsert(Conversation::fromServerJson(serverConversation(s("a"), 10, 2))));
        finish(repo().upsert(Conversation::fromServerJson(serverConversation(s("b"), 20, 3))));
        // The list follows the database with a delay, so the sum 2 + 3 is waited for.
        QTRY_COMPARE(visible.unread(), 5);
        finish(env().c.get<HiddenConversationsNotifier>().hide(s("b")));
        // Checked without waiting: by the time hide returns, the badge has already dropped the 3
        // of the hidden chat.
        QCOMPARE(visible.unread(), 2);
        QCOMPARE(visible.conversations().size(), 1);
        QCOMPARE(visible.conversations().first().id(), s("a"));
    }
};

VT_TEST_GUILESS_MAIN(TestChatRepo)
#include "test_chat_repo.moc"
