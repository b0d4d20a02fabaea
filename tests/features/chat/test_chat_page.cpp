// The chat page through the real composition: the engine's services against the demo
// backend with alice signed in, the controller built by the feature's factory, and the page
// itself in a window.
#include "chat_screen.h"
#include "demo_calls.h"
#include "signed_in_fixture.h"
#include "test_main.h"

#include "composition/chat_pages.h"
#include "core/i18n/app_i18n.h"
#include "core/media/net_image_provider.h"
#include "core/notify/notice_bus.h"
#include "core/ui/desktop_flags.h"
#include "core/ws/ws_service.h"
#include "data/db/history_gap_dao.h"
#include "data/repo/conversation_repository.h"
#include "data/repo/message_repository.h"
#include "domain/call/call_busy.h"
#include "domain/call/call_sync_service.h"
#include "domain/call/group_call_session_board.h"
#include "domain/call/no_call_controller.h"
#include "domain/chat_sync/chat_sync_service.h"
#include "domain/group_call/group_call_presence_tracker.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_conversation.h"
#include "features/chat/chat_header_controller.h"
#include "features/chat/chat_sending.h"
#include "features/chat/chat_window_controller.h"
#include "features/chat/mention_list_model.h"
#include "features/chat/message_list_model.h"
#include "waits.h"

#include <QDateTime>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

using namespace vt;
using namespace vt::test;

namespace {

const QString kList = QStringLiteral("/enterprise/im/getMessageList");
const QString kRead = QStringLiteral("/enterprise/im/setMsgIsRead");

// A stored message; `serverId` 0 leaves it without one.
Message stored(const QString& conversation, const QString& from, int n, qint64 sendTime,
    qint64 isGroup = 0, qint64 serverId = -1)
{
    const std::optional<qint64> id = serverId < 0
        ? std::optional<qint64>(900000 + n)
        : (serverId == 0 ? std::nullopt : std::optional<qint64>(serverId));
    return Message(std::nullopt, id, QStringLiteral("%1-%2").arg(conversation).arg(n), std::nullopt,
        conversation, from, from == alice ? u"陈晓雨"_qs : u"Someone"_qs, {}, conversation, alice,
        u"text"_qs, QStringLiteral("message %1").arg(n), sendTime, {}, {}, isGroup, 0, 0, 0,
        u"sent"_qs, {});
}

// Sets one of a message row's values as a page does: the message's own through the row's
// `message` group, the page's (presence, width) on the row.
void writeRowValue(QObject* row, const QString& name, const QVariant& value)
{
    const bool onRow = name == u"online" || name == u"width";
    QQmlProperty::write(row, onRow ? name : u"message."_qs + name, value);
}

// A harness row made with `values` set before it completes, as a list gives a row its roles.
QQuickItem* rowWith(QQmlComponent& component, const QVariantMap& values)
{
    QObject* made = component.beginCreate(component.engine()->rootContext());
    if (made == nullptr) {
        return nullptr;
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        writeRowValue(made, it.key(), it.value());
    }
    component.completeCreate();
    return qobject_cast<QQuickItem*>(made);
}

} // namespace

class TestChatPage : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ComposedFixture> f;

    std::unique_ptr<ChatController> open(const QString& id, bool embedded = false)
    {
        return std::unique_ptr<ChatController>(
            makeChatController(*f->container, id, embedded, nullptr));
    }
    void enter(ChatController& c)
    {
        vt::test::await(c.window()->enterNow());
        QVERIFY(c.window()->entered());
    }
    [[nodiscard]] int requests(const QString& path) const { return f->requests(path); }
    void putConversation(const QString& id, qint64 isGroup, qint64 unread)
    {
        Conversation c(id, u"Dave"_qs, {}, u"x"_qs, f->clock->nowMs(), u"text"_qs, isGroup, unread,
            0, 0, 1, 0, 0, 0, {}, {});
        vt::test::await(ConversationDao(f->db()).upsertConversation(c));
    }
    void putMessages(QList<Message> messages)
    {
        vt::test::await(MessageDao(f->db()).upsertMessages(std::move(messages)));
    }
    // Bob's numbered message "gap-<n>" to alice on the server, n seconds after `base`.
    const DemoMessage& addNumbered(int n, qint64 base)
    {
        DemoMessage m;
        m.from = bob;
        m.to = alice;
        m.content = QStringLiteral("gap-%1").arg(n);
        m.sendTime = base + qint64(n) * 1000;
        return f->demo.store().addMessage(m);
    }
    // The numbers of bob's numbered messages in the store, oldest first.
    [[nodiscard]] QList<int> storedNumbers() const
    {
        QList<int> out;
        for (const Message& m : f->messages(bob)) {
            if (m.content().startsWith(u"gap-")) {
                out << m.content().mid(4).toInt();
            }
        }
        return out;
    }
    [[nodiscard]] static QList<int> numbers(int from, int to)
    {
        QList<int> out;
        for (int n = from; n <= to; ++n) {
            out << n;
        }
        return out;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ComposedFixture>();
        f->startSignedIn();
    }
    void cleanup() { f.reset(); }

    // A page made apart from any window, as the chat slot makes it, has no unit yet: its
    // composer comes once the page is placed, sized by the window's unit and at its bottom.
    void composerMadeOncePlaced()
    {
        f->container->get<DesktopFlags>().setFeatures(true);
        ScreenWindow w(*f->container);
        QQmlComponent component(&w.engine);
        component.setData("import QtQuick\nimport Vantorell.Chat\nChatPage { }",
            QUrl(QStringLiteral("qrc:/test/ChatPageHarness.qml")));
        QObject owner;
        std::unique_ptr<QQuickItem> page(
            qobject_cast<QQuickItem*>(component.createWithInitialProperties(
                chatPageObjects(*f->container, bob, false, &owner))));
        QVERIFY2(page, qPrintable(component.errorString()));
        QVERIFY(!findItem(page.get(), u"chatInputBar"_qs));

        w.window.resize(420, 800);
        page->setParentItem(w.window.contentItem());
        page->setSize(QSizeF(420, 800));
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QTRY_VERIFY(findItem(page.get(), u"composerField"_qs)
            && findItem(page.get(), u"composerField"_qs)->isVisible());
        QQuickItem* bar = findItem(page.get(), u"chatInputBar"_qs);
        QQuickItem* send = findItem(page.get(), u"desktopSend"_qs);
        QVERIFY(bar && send);
        const qreal unit = 420.0 / 750;
        QCOMPARE(bar->width(), 420.0);
        QCOMPARE(send->height(), 70 * unit);
        QTRY_COMPARE(bar->mapToScene(QPointF(0, bar->height())).y(), 800.0);
    }

    // 25 stored messages: one newest-page request at entry; the window grows to 25 from the
    // store without a request, then the page older than the oldest is asked; a short reply
    // ends history and puts the divider on the oldest row.
    void historyPaging()
    {
        const QString dave = test::dave;
        putConversation(dave, 0, 0);
        QList<Message> rows;
        const qint64 start = f->clock->nowMs() - 100 * 60'000;
        for (int i = 1; i <= 25; ++i) {
            rows << stored(dave, i % 2 ? dave : alice, i, start + i * 1000);
        }
        putMessages(rows);
        const int before = requests(kList);
        auto c = open(dave);
        enter(*c);
        QCOMPARE(requests(kList), before + 1);
        QCOMPARE(
            f->demo.loopback().requestsTo(kList).constLast().json().value(u"last_id").toString(),
            QString());
        QTRY_COMPARE(c->window()->messages()->rowCount(), 20);

        vt::test::await(c->window()->loadHistoryNow());
        QCOMPARE(requests(kList), before + 1);
        QCOMPARE(c->window()->windowSize(), 40);
        QTRY_COMPARE(c->window()->messages()->rowCount(), 25);
        QVERIFY(!c->window()->noMore());

        vt::test::await(c->window()->loadHistoryNow());
        QCOMPARE(requests(kList), before + 2);
        const QJsonObject asked = f->demo.loopback().requestsTo(kList).constLast().json();
        QCOMPARE(asked.value(u"last_id").toString(), dave + u"-1"_qs);
        QCOMPARE(asked.value(u"page").toInt(), 1);
        QVERIFY(c->window()->noMore());
        QTRY_VERIFY(!c->window()
                         ->messages()
                         ->data(c->window()->messages()->index(24), MessageListModel::DividerRole)
                         .toString()
                         .isEmpty());

        vt::test::await(c->window()->loadHistoryNow());
        QCOMPARE(requests(kList), before + 2);
    }

    // A gap after a long absence: messages 1-100 stored, the server gains 101-900 while the
    // client is away, catch-up brings the newest 200; scrolling up then asks the server for
    // the stretch below them, page by page from the newest, until it meets message 100.
    // Message 1, the first pushed on its connection, carries a gap below it as well (what the
    // seed history below it lacks was not known then): one page closes it once the window
    // reaches it. Every message is stored once and in order.
    void gapAfterCatchUpFillsWhileScrolling()
    {
        const qint64 base = QDateTime::currentMSecsSinceEpoch();
        for (int n = 1; n <= 100; ++n) {
            f->deliver(addNumbered(n, base));
        }
        QTRY_COMPARE_WITH_TIMEOUT(storedNumbers().size(), 100, 20000);

        f->demo.loopback().dropAllConnections();
        QTRY_VERIFY(f->ws().status() != WsStatus::connected);
        for (int n = 101; n <= 900; ++n) {
            addNumbered(n, base);
        }
        QSignalSpy synced(&f->sync(), &ChatSyncService::missedMessagesSynced);
        f->reconnect();
        QTRY_VERIFY_WITH_TIMEOUT(synced.count() >= 1, 20000);
        // The newest pages, up to the catch-up's limit (200 messages), short of message 100.
        const QList<int> caughtUp = storedNumbers();
        const int firstAfter = caughtUp.value(100);
        QCOMPARE(firstAfter, 701);
        QCOMPARE(caughtUp, numbers(1, 100) + numbers(firstAfter, 900));

        auto c = open(bob);
        enter(*c);
        const qsizetype asked = f->demo.loopback().requestsTo(kList).size();
        HistoryGapDao gaps(f->db());
        for (int i = 0; i < 300 && !vt::test::await(gaps.gapsOf(bob)).isEmpty(); ++i) {
            vt::test::await(c->window()->loadHistoryNow());
        }
        QVERIFY(vt::test::await(gaps.gapsOf(bob)).isEmpty());
        QCOMPARE(storedNumbers(), numbers(1, 900));
        // The stretch came down from the newest end, each page asked below the last one.
        const auto requests = f->demo.loopback().requestsTo(kList).mid(asked);
        QStringList below;
        for (const RecordedRequest& r : requests) {
            below << r.json().value(u"last_id").toString();
        }
        QList<int> from;
        for (const QString& id : std::as_const(below)) {
            for (const DemoMessage& m : f->demo.store().messages()) {
                if (!id.isEmpty() && m.msgId == id && m.content.startsWith(u"gap-")) {
                    from << m.content.mid(4).toInt();
                }
            }
        }
        QVERIFY2(from.size() >= 31, qPrintable(below.join(u',')));
        QCOMPARE(from.constLast(), 1);
        from.removeLast();
        QCOMPARE(from.constFirst(), firstAfter);
        for (qsizetype i = 1; i < from.size(); ++i) {
            QCOMPARE(from[i], from[i - 1] - 20);
        }
        QCOMPARE(from.constLast(), 101);
        // The window shows them in order.
        QTRY_VERIFY(c->window()->messages()->rowCount() > 100);
        int previous = 1000;
        for (int row = 0; row < c->window()->messages()->rowCount(); ++row) {
            const QString text = c->window()->messages()->messageAt(row).content();
            if (text.startsWith(u"gap-")) {
                const int n = text.mid(4).toInt();
                QVERIFY2(n < previous, qPrintable(text));
                previous = n;
            }
        }
    }

    // A gap recorded inside the stored history after the window reached the server's oldest
    // message (messages 21-40 missing below 41) is still fetched when scrolled to, and goes.
    void gapInsideTheStoredHistoryAfterTheEnd()
    {
        const qint64 base = QDateTime::currentMSecsSinceEpoch() - 3600'000;
        QList<Message> rows;
        QHash<int, DemoMessage> onServer;
        for (int n = 1; n <= 60; ++n) {
            const DemoMessage& m = addNumbered(n, base);
            onServer.insert(n, m);
            if (n <= 20 || n > 40) {
                rows << Message::fromServerJson(f->demo.store().messageJson(m, alice), bob);
            }
        }
        putConversation(bob, 0, 0);
        putMessages(rows);
        auto c = open(bob);
        enter(*c);
        for (int i = 0; i < 10 && !c->window()->noMore(); ++i) {
            vt::test::await(c->window()->loadHistoryNow());
        }
        QVERIFY(c->window()->noMore());
        QCOMPARE(storedNumbers(), numbers(1, 20) + numbers(41, 60));

        HistoryGapDao gaps(f->db());
        vt::test::await(gaps.open({ bob, onServer.value(41).msgId, onServer.value(41).sendTime }));
        const int before = requests(kList);
        for (int i = 0; i < 10 && !vt::test::await(gaps.gapsOf(bob)).isEmpty(); ++i) {
            vt::test::await(c->window()->loadHistoryNow());
        }
        QVERIFY(vt::test::await(gaps.gapsOf(bob)).isEmpty());
        QCOMPARE(storedNumbers(), numbers(1, 60));
        // Below 41 (20 new messages, so a gap below them), then below 21, which met message 20.
        QCOMPARE(requests(kList), before + 2);
        vt::test::await(c->window()->loadHistoryNow());
        QCOMPARE(requests(kList), before + 2);
        QTRY_VERIFY(c->window()->messages()->rowCount() >= 60);
    }

    // Catch-up of 60 missed messages (three pages) whose third page fails: the gap is
    // recorded below the second page, so scrolling up fetches the stretch it missed.
    void catchUpPageThatFailsLeavesItsGap()
    {
        const qint64 base = QDateTime::currentMSecsSinceEpoch();
        for (int n = 1; n <= 30; ++n) {
            f->deliver(addNumbered(n, base));
        }
        QTRY_COMPARE_WITH_TIMEOUT(storedNumbers().size(), 30, 20000);
        f->demo.loopback().dropAllConnections();
        QTRY_VERIFY(f->ws().status() != WsStatus::connected);
        for (int n = 31; n <= 90; ++n) {
            addNumbered(n, base);
        }
        // The third page of bob's history fails; the others are the server's.
        LoopbackBackend& server = f->demo.loopback();
        ScriptedReply failed;
        failed.status = 500;
        failed.body = "down";
        const qsizetype askedBefore = server.requestsTo(kList).size();
        int bobPages = 0;
        connect(&server, &LoopbackBackend::requestReceived, this,
            [&server, &bobPages, failed](const RecordedRequest& r) {
                const QJsonObject body = r.json();
                if (r.path == kList && body.value(u"toContactId").toString() == bob
                    && ++bobPages == 3) {
                    server.queueReply(kList, failed);
                }
            });
        QSignalSpy synced(&f->sync(), &ChatSyncService::missedMessagesSynced);
        f->reconnect();
        QTRY_VERIFY_WITH_TIMEOUT(synced.count() >= 1, 20000);
        QCOMPARE(storedNumbers(), numbers(1, 30) + numbers(51, 90));
        // Each page below the newest is asked as the window asks below a gap: page 1 with the
        // gap's message, so a server that reads both skips nothing.
        QStringList asked;
        for (const RecordedRequest& r : server.requestsTo(kList).mid(askedBefore)) {
            const QJsonObject body = r.json();
            if (body.value(u"toContactId").toString() == bob) {
                QCOMPARE(body.value(u"page").toVariant().toInt(), 1);
                asked << body.value(u"last_id").toString();
            }
        }
        QCOMPARE(int(asked.size()), 3);
        QVERIFY(asked.at(0).isEmpty());
        const auto numbered = [this](int n) {
            for (const DemoMessage& m : f->demo.store().messages()) {
                if (m.content == QStringLiteral("gap-%1").arg(n)) {
                    return m.msgId;
                }
            }
            return QString();
        };
        QCOMPARE(asked.at(1), numbered(71));
        QCOMPARE(asked.at(2), numbered(51));
        // The newest gap lies below the second page; the other one below message 1, the first
        // pushed on its connection.
        const QList<HistoryGap> gaps = vt::test::await(HistoryGapDao(f->db()).gapsOf(bob));
        QCOMPARE(gaps.size(), 2);
        const QList<DemoMessage>& onServer = f->demo.store().messages();
        const auto oldestCaughtUp = std::find_if(onServer.cbegin(), onServer.cend(),
            [](const DemoMessage& m) { return m.content == u"gap-51"; });
        QVERIFY(oldestCaughtUp != onServer.cend());
        QCOMPARE(gaps.constFirst().beforeMsgId, oldestCaughtUp->msgId);

        auto c = open(bob);
        enter(*c);
        for (int i = 0; i < 20 && storedNumbers().size() < 90; ++i) {
            vt::test::await(c->window()->loadHistoryNow());
        }
        QCOMPARE(storedNumbers(), numbers(1, 90));
    }

    // A server whose history list lies: it replays its newest page for every request, or
    // answers with another chat's rows. Bob's newest 20 of 400 messages are stored with a gap
    // below them; scrolling on keeps that gap, stores nothing in the wrong chat and asks once
    // per connection, however long the user scrolls. Once the server answers truthfully on a
    // new connection, scrolling brings every message.
    void lyingHistoryLosesNoGap_data()
    {
        QTest::addColumn<int>("lie");
        QTest::newRow("replays its newest page") << int(DemoBackend::HistoryLie::replayNewest);
        QTest::newRow("answers with another chat") << int(DemoBackend::HistoryLie::otherChat);
    }
    void lyingHistoryLosesNoGap()
    {
        QFETCH(int, lie);
        const qint64 base = QDateTime::currentMSecsSinceEpoch() - 3600'000;
        QList<DemoMessage> onServer;
        for (int n = 1; n <= 400; ++n) {
            onServer << addNumbered(n, base);
        }
        for (int n = 1; n <= 25; ++n) {
            f->send(carol, alice, QStringLiteral("carol-%1").arg(n));
        }
        QTRY_VERIFY(f->messages(carol).size() >= 25);
        putConversation(bob, 0, 0);
        auto c = open(bob);
        enter(*c);
        QCOMPARE(storedNumbers(), numbers(381, 400));
        HistoryGapDao gaps(f->db());
        const auto hasGapAt381 = [&] {
            for (const HistoryGap& g : vt::test::await(gaps.gapsOf(bob))) {
                if (g.beforeMsgId == onServer.at(380).msgId) {
                    return true;
                }
            }
            return false;
        };
        QVERIFY(hasGapAt381());

        f->demo.setHistoryLie(DemoBackend::HistoryLie(lie), carol);
        const int asked = requests(kList);
        const qsizetype carolRows = f->messages(carol).size();
        for (int step = 0; step < 40; ++step) {
            vt::test::await(c->window()->loadHistoryNow());
        }
        // Once below the gap and once below the oldest stored row (bob's seed history under
        // it), then no more on this connection.
        const int lied = requests(kList) - asked;
        QVERIFY2(lied >= 1 && lied <= 2, qPrintable(QString::number(lied)));
        for (int step = 0; step < 40; ++step) {
            vt::test::await(c->window()->loadHistoryNow());
        }
        QCOMPARE(requests(kList) - asked, lied);
        QVERIFY(hasGapAt381());
        QCOMPARE(storedNumbers(), numbers(381, 400));
        for (const Message& m : f->messages(bob)) {
            QVERIFY2(m.fromUserId() != carol, qPrintable(m.content()));
        }
        QCOMPARE(f->messages(carol).size(), carolRows);

        // Truthful again, on a new connection: paging goes on below the gap.
        f->demo.setHistoryLie(DemoBackend::HistoryLie::none);
        f->dropAndReconnect();
        for (int step = 0; step < 80 && storedNumbers().size() < 400; ++step) {
            vt::test::await(c->window()->loadHistoryNow());
        }
        QCOMPARE(storedNumbers(), numbers(1, 400));
    }

    // Deleting the message a gap lies below moves the gap up to the next newer stored message,
    // which the server still knows: paging then fetches the stretch (21-40) below it, where
    // asking below the deleted one would get the server's newest page instead.
    void deletedMessageAboveAGap()
    {
        const qint64 base = QDateTime::currentMSecsSinceEpoch() - 3600'000;
        QList<Message> rows;
        QHash<int, DemoMessage> onServer;
        for (int n = 1; n <= 60; ++n) {
            const DemoMessage m = addNumbered(n, base);
            onServer.insert(n, m);
            if (n <= 20 || n > 40) {
                rows << Message::fromServerJson(f->demo.store().messageJson(m, alice), bob);
            }
        }
        putConversation(bob, 0, 0);
        putMessages(rows);
        HistoryGapDao gaps(f->db());
        vt::test::await(gaps.open({ bob, onServer.value(41).msgId, onServer.value(41).sendTime }));
        auto c = open(bob);
        enter(*c);

        vt::test::await(f->container->get<MessageRepository>().deleteMessage(
            bob, onServer.value(41).msgId, onServer.value(41).serverId));
        const QList<HistoryGap> moved = vt::test::await(gaps.gapsOf(bob));
        QCOMPARE(int(moved.size()), 1);
        QCOMPARE(moved.constFirst().beforeMsgId, onServer.value(42).msgId);
        QCOMPARE(moved.constFirst().beforeSendTime, onServer.value(42).sendTime);

        for (int step = 0; step < 10 && !vt::test::await(gaps.gapsOf(bob)).isEmpty(); ++step) {
            vt::test::await(c->window()->loadHistoryNow());
        }
        QVERIFY(vt::test::await(gaps.gapsOf(bob)).isEmpty());
        QList<int> expected = numbers(1, 60);
        expected.removeOne(41);
        QCOMPARE(storedNumbers(), expected);
    }

    // Offline with a store upgraded from before gaps were recorded (a gap below every stored
    // message): the window still widens over the stored rows down to the oldest, and the
    // history's failure shows one toast (at entry), not one more per step.
    void offlineUpgradedStoreShowsStoredRows()
    {
        const qint64 base = QDateTime::currentMSecsSinceEpoch() - 3600'000;
        QList<Message> rows;
        for (int n = 1; n <= 100; ++n) {
            rows << Message::fromServerJson(
                f->demo.store().messageJson(addNumbered(n, base), alice), bob);
        }
        putConversation(bob, 0, 0);
        putMessages(rows);
        HistoryGapDao gaps(f->db());
        for (const Message& m : std::as_const(rows)) {
            vt::test::await(gaps.open({ bob, *m.msgId(), m.sendTime() }));
        }
        f->demo.loopback().stop();
        QTRY_VERIFY(f->ws().status() != WsStatus::connected);

        auto c = open(bob);
        // A request that cannot connect is tried once more after a while on the clock. The
        // refresh of the newest page fails: its toast is the history's one.
        c->window()->enter();
        QVERIFY(advanceUntil(
            *f->clock, [&] { return c->window()->entered(); }, 700));
        const qsizetype toastsBefore = f->toasts.size();
        for (int step = 0; step < 30 && c->window()->messages()->rowCount() < 100; ++step) {
            c->window()->loadHistory();
            QVERIFY(advanceUntil(
                *f->clock, [&] { return !c->window()->loadingHistory(); }, 700));
            QTRY_COMPARE(c->window()->messages()->rowCount(),
                std::min<int>(c->window()->windowSize(), int(storedNumbers().size())));
        }
        QCOMPARE(c->window()->messages()->rowCount(), 100);
        QCOMPARE(c->window()->messages()->messageAt(99).content(), QStringLiteral("gap-1"));
        QVERIFY2(f->toasts.size() == toastsBefore, qPrintable(f->toasts.join(u'|')));
        // The gaps stay for when the server can be asked again.
        QCOMPARE(int(vt::test::await(gaps.gapsOf(bob)).size()), 100);
    }

    // Unread 3 from two senders: one report per sender, the stored count falls to 0 (the
    // frame's badge follows the store) and the back badge keeps 3 for the page's life.
    void enteringMarksRead()
    {
        const QString group = productGroup;
        const qint64 t = f->clock->nowMs();
        putMessages({ stored(group, bob, 1, t - 3000, 1), stored(group, carol, 2, t - 2000, 1),
            stored(group, bob, 3, t - 1000, 1) });
        std::optional<Conversation> conv = f->conversation(group);
        QVERIFY(conv);
        vt::test::await(ConversationDao(f->db()).upsertConversation(
            conv->copyWith(conv->lastContent(), std::nullopt, std::nullopt, std::nullopt, 3)));

        const int before = requests(kRead);
        auto c = open(group);
        enter(*c);
        QCOMPARE(requests(kRead) - before, 2);
        QCOMPARE(f->conversation(group)->unread(), 0);
        QCOMPARE(c->header()->backBadge(), u"3"_qs);
        QTRY_COMPARE(c->header()->title(), u"产品小组"_qs);
        QCOMPARE(c->header()->backBadge(), u"3"_qs);

        // Ranks come with the messages, as the server stamps them: bob manages the group,
        // carol is a member. Opening the group asks for no member list.
        const auto rankOf = [&c](const QString& sender) {
            MessageListModel* m = c->window()->messages();
            for (int i = 0; i < m->rowCount(); ++i) {
                // The server's copies, not the rows this test put in the store.
                if (m->messageAt(i).content().startsWith(u"message "_qs)) {
                    continue;
                }
                if (m->messageAt(i).fromUserId() == sender) {
                    return m->data(m->index(i), MessageListModel::RoleTagRole).toInt();
                }
            }
            return -1;
        };
        QTRY_COMPARE(rankOf(bob), 2);
        QCOMPARE(rankOf(carol), 3);
        QCOMPARE(requests(u"/enterprise/group/groupUserList"_qs), 0);

        // Nothing unread: no report.
        auto again = open(group);
        enter(*again);
        QCOMPARE(requests(kRead) - before, 2);
        QCOMPARE(again->header()->backBadge(), QString());
    }

    // The page's entry (its reads, the read reports, the server's newest page) waits for the
    // window's next frame, so none of it is part of the page's first frame; a window that is
    // not shown lets it start at once.
    void entryWaitsForTheFrame()
    {
        const QString group = productGroup;
        auto unshown = open(group);
        QQuickWindow hidden;
        unshown->window()->enterAfterFrame(&hidden);
        QTRY_VERIFY(unshown->window()->entered());

        QQuickWindow window;
        window.resize(200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        window.update();
        QVERIFY(frames.wait());
        auto c = open(group);
        QSignalSpy started(c->window(), &ChatWindowController::enteredChanged);
        c->window()->enterAfterFrame(&window);
        // A store round trip: an entry started at once would have read its conversation and
        // said so by now.
        QVERIFY(vt::test::await(ConversationDao(f->db()).findConversation(group)));
        QCoreApplication::processEvents();
        QCOMPARE(started.count(), 0);
        window.update();
        QTRY_VERIFY(c->window()->entered());
    }

    void backBadge_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("badge");
        QTest::newRow("150") << 150 << u"99+"_qs;
        QTest::newRow("99") << 99 << u"99"_qs;
        QTest::newRow("0") << 0 << QString();
    }
    void backBadge()
    {
        QFETCH(int, unread);
        QFETCH(QString, badge);
        putConversation(test::dave, 0, unread);
        auto c = open(test::dave);
        enter(*c);
        QCOMPARE(c->header()->backBadge(), badge);
    }

    // Pushed while open: on screen with the next delivery, marked read and reported; the
    // pill counts only while scrolled away, and never the user's own messages.
    void incomingLive()
    {
        auto c = open(bob);
        enter(*c);
        QTRY_VERIFY(c->window()->messages()->rowCount() > 0);
        const int rows = c->window()->messages()->rowCount();
        const int reads = requests(kRead);

        f->send(bob, alice, u"&lt;b&gt;live&lt;/b&gt;"_qs);
        QTRY_COMPARE(c->window()->messages()->rowCount(), rows + 1);
        // Shown as plain text: the characters, not bold.
        const QModelIndex newest = c->window()->messages()->index(0);
        QCOMPARE(c->window()->messages()->data(newest, MessageListModel::BodyRole).toString(),
            u"<b>live</b>"_qs);
        QVERIFY(!c->window()->messages()->data(newest, MessageListModel::LinksRole).toBool());
        QTRY_COMPARE(requests(kRead), reads + 1);
        QCOMPARE(c->window()->newCount(), 0);
        QTRY_COMPARE(f->conversation(bob)->unread(), 0);

        c->window()->setDistanceFromNewest(61);
        f->send(bob, alice, u"one"_qs);
        QTRY_COMPARE(c->window()->messages()->rowCount(), rows + 2);
        QTRY_COMPARE(c->window()->newCount(), 1);
        f->send(alice, bob, u"mine"_qs);
        QTRY_COMPARE(c->window()->messages()->rowCount(), rows + 3);
        f->send(bob, alice, u"two"_qs);
        QTRY_COMPARE(c->window()->messages()->rowCount(), rows + 4);
        QTRY_COMPARE(c->window()->newCount(), 2);
        QTRY_COMPARE(requests(kRead), reads + 3);

        c->window()->clearNewCount();
        QCOMPARE(c->window()->newCount(), 0);
    }

    // A call record that arrives while its chat is open carries no server id: it is read
    // all the same, so the conversation keeps no unread badge, and a message after it is too.
    void callRecordWhileOpen()
    {
        // The "no call" controller: the record is stored by the real call intake, and
        // nothing rings.
        f = std::make_unique<ComposedFixture>([](ComposedFixture& g) {
            g.container->override<CallController>(std::make_unique<NoCallController>(
                g.container->get<NoticeBus>(), g.container->get<AppI18n>()));
        });
        f->startSignedIn();
        f->container->get<CallSyncService>().start();
        auto c = open(bob);
        enter(*c);
        MessageListModel* rows = c->window()->messages();
        QTRY_VERIFY(rows->rowCount() > 0);
        const int before = rows->rowCount();
        const int reads = requests(kRead);

        QVERIFY(DemoCalls::of(f->demo)->call(bob, alice));
        QTRY_COMPARE(rows->rowCount(), before + 1);
        QCOMPARE(rows->messageAt(0).type(), u"webrtc"_qs);
        QVERIFY(!rows->messageAt(0).serverId());
        QTRY_COMPARE(requests(kRead), reads + 1);
        QCOMPARE(f->conversation(bob)->unread(), 0);
        QCOMPARE(c->window()->newCount(), 0);

        f->send(bob, alice, u"after the call"_qs);
        QTRY_COMPARE(rows->rowCount(), before + 2);
        QTRY_COMPARE(requests(kRead), reads + 2);
        QCOMPARE(f->conversation(bob)->unread(), 0);

        // Scrolled away, the record counts on the new-message pill once.
        c->window()->setDistanceFromNewest(61);
        QVERIFY(DemoCalls::of(f->demo)->hangup(bob));
        QVERIFY(DemoCalls::of(f->demo)->call(bob, alice, 1));
        QTRY_COMPARE(rows->rowCount(), before + 3);
        QTRY_COMPARE(c->window()->newCount(), 1);
        QTRY_COMPARE(requests(kRead), reads + 3);
        QCOMPARE(f->conversation(bob)->unread(), 0);
    }

    // Call gating with the "no call" services: who gets a call button, what the menu
    // offers, and the refusals.
    void calls()
    {
        // The composition puts the real call controller in place: the placeholder instead.
        f = std::make_unique<ComposedFixture>([](ComposedFixture& g) {
            g.container->override<CallController>(std::make_unique<NoCallController>(
                g.container->get<NoticeBus>(), g.container->get<AppI18n>()));
        });
        f->startSignedIn();
        auto peer = open(bob, true);
        auto group = open(productGroup, true);
        auto self = open(alice, true);
        putConversation(alice, 0, 0);
        QTRY_VERIFY(
            peer->header()->exists() && group->header()->exists() && self->header()->exists());
        QVERIFY(peer->header()->showCallButton());
        QCOMPARE(peer->header()->callMenu().size(), 2);
        QVERIFY(group->header()->showCallButton());
        QCOMPARE(group->header()->callMenu().size(), 1);
        QCOMPARE(group->header()->callMenu().constFirst().toMap().value(u"value"_qs).toString(),
            u"group"_qs);
        QVERIFY(!self->header()->showCallButton());

        GlobalConfig config = f->session().state().config;
        config.chatInfo.webrtc = 0;
        f->session().applyConfig(config);
        QVERIFY(!peer->header()->showCallButton());
        QVERIFY(group->header()->showCallButton());
        config.chatInfo.webrtc = 1;
        f->session().applyConfig(config);

        // A page that went before the permission steps starts nothing.
        QQuickItem page;
        vt::test::await(peer->header()->startCallNow(0, nullptr));
        // Starting is refused by the placeholder controller with its toast.
        vt::test::await(peer->header()->startCallNow(0, &page));
        QTRY_COMPARE(
            f->toasts, QStringList { f->container->get<AppI18n>().t(u"call.unavailable"_qs) });
        // A call under way: the menu does not open.
        f->container->get<CallBusy>().setBusy(true);
        QVERIFY(!peer->header()->mayOpenCallMenu());
        vt::test::await(peer->header()->startCallNow(1, &page));
        QTRY_COMPARE(f->toasts.size(), 3);
        QCOMPARE(f->toasts.constLast(), f->container->get<AppI18n>().t(u"group.callBusy"_qs));
        // One's own conversation never starts one.
        f->container->get<CallBusy>().setBusy(false);
        vt::test::await(self->header()->startCallNow(0, &page));
        negativeCheckPause(20); // no toast follows
        QCOMPARE(f->toasts.size(), 3);
    }

    // A call chosen on the page as the app builds it asks its permissions over that page; once
    // the page has gone, a call chosen from its parts starts nothing.
    void callsStartFromTheirPage()
    {
        f = std::make_unique<ComposedFixture>([](ComposedFixture& g) {
            g.container->override<CallController>(std::make_unique<NoCallController>(
                g.container->get<NoticeBus>(), g.container->get<AppI18n>()));
        });
        f->startSignedIn();
        ScreenWindow w(*f->container);
        QQmlComponent component(&w.engine);
        component.setData("import QtQuick\nimport Vantorell.Chat\nChatPage { }",
            QUrl(QStringLiteral("qrc:/test/ChatPageHarness.qml")));
        QObject owner;
        const QVariantMap parts = chatPageObjects(*f->container, bob, false, &owner);
        auto* header = parts.value(u"header"_qs).value<ChatHeaderController*>();
        QVERIFY(header);
        std::unique_ptr<QQuickItem> page(
            qobject_cast<QQuickItem*>(component.createWithInitialProperties(parts)));
        QVERIFY2(page, qPrintable(component.errorString()));
        QTRY_VERIFY(header->exists() && header->peerCallAllowed());
        const QString refused = f->container->get<AppI18n>().t(u"call.unavailable"_qs);
        header->chooseCall(u"voice"_qs);
        QTRY_COMPARE(f->toasts, QStringList { refused });

        page.reset();
        header->chooseCall(u"video"_qs);
        // The database answers in order: once a later lookup is back, the call's own lookup
        // has been answered and its step after it has run.
        vt::test::await(f->container->get<ConversationRepository>().find(bob));
        QCOMPARE(f->toasts, QStringList { refused });
    }

    // The group-call bar follows the presence tracker and the user's own session.
    void groupCallBar()
    {
        auto group = open(productGroup);
        QTRY_VERIFY(group->header()->exists());
        QCOMPARE(group->header()->groupCallLabel(), QString());
        auto& presence = f->container->get<GroupCallPresenceTracker>();
        const AppI18n& t = f->container->get<AppI18n>();
        presence.onRoomEvent({ { u"room_id"_qs, productGroup }, { u"live"_qs, true } }, {});
        QCOMPARE(group->header()->groupCallLabel(), t.t(u"group.callInProgress"_qs));
        QCOMPARE(group->header()->groupCallAction(), t.t(u"group.callLiveJoin"_qs));
        presence.onRoomEvent({ { u"room_id"_qs, productGroup }, { u"live"_qs, false } }, {});
        f->container->get<GroupCallSessionBoard>().setSession(
            GroupCallSessionView { productGroup, 4 });
        QCOMPARE(
            group->header()->groupCallLabel(), t.t(u"group.callPeople"_qs, { { u"n"_qs, 4 } }));
        QCOMPARE(group->header()->groupCallAction(), t.t(u"group.callReturn"_qs));
        f->container->get<GroupCallSessionBoard>().setSession(std::nullopt);
        QCOMPARE(group->header()->groupCallLabel(), QString());
    }

    // On screen: the mention pill opens the sheet listing the message that mentions alice,
    // and the group-call bar, absent until then, appears with a live call and pushes the
    // messages down by its height.
    void mentionSheetAndCallBar()
    {
        // Newer talk puts the mention above the view, where the pill points to it.
        for (int n = 1; n <= 30; ++n) {
            f->send(bob, productGroup, QStringLiteral("闲聊 %1").arg(n));
        }
        QTRY_VERIFY(f->conversation(productGroup) && f->conversation(productGroup)->unread() >= 30);
        ScreenWindow w(*f->container);
        auto* c = showChatPage(w, productGroup, 420);
        QTRY_VERIFY(c && c->window()->entered());

        QVERIFY(!findItem(w.root, u"group-call-bar"_qs));
        QQuickItem* body = findItem(w.root, u"chatBody"_qs);
        QVERIFY(body);
        const qreal bodyTop = body->y();
        f->container->get<GroupCallPresenceTracker>().onRoomEvent(
            { { u"room_id"_qs, productGroup }, { u"live"_qs, true }, { u"members"_qs, 3 } }, {});
        QQuickItem* bar = nullptr;
        QTRY_VERIFY((bar = findItem(w.root, u"group-call-bar"_qs)) && bar->isVisible());
        QTRY_VERIFY(bar->height() > 0);
        QCOMPARE(bar->y(), bodyTop);
        QTRY_COMPARE(body->y(), bodyTop + bar->height());
        QTRY_COMPARE(findItem(bar, u"groupCallLabel"_qs)->property("text").toString(),
            f->container->get<AppI18n>().t(u"group.callPeople"_qs, { { u"n"_qs, 3 } }));

        // The pill is made when it first shows.
        QQuickItem* pill = nullptr;
        QTRY_VERIFY((pill = findItem(w.root, u"mentionPill"_qs)) && pill->isVisible());
        const QPointF centre = pill->mapToScene(QPointF(pill->width() / 2, pill->height() / 2));
        QTest::mouseClick(&w.window, Qt::LeftButton, {}, centre.toPoint());
        QQuickItem* top = w.window.contentItem();
        while (top->parentItem()) {
            top = top->parentItem();
        }
        QTRY_VERIFY(findItem(top, u"mentionList"_qs));
        QTRY_COMPARE(findItem(top, u"mentionList"_qs)->property("count").toInt(), 1);
        QTRY_VERIFY(!pill->isVisible());
        w.screenshot(u"chat-mentions"_qs, 400);
    }

    // The conversation's background: a web picture as it is, a local one as a file; the
    // filter flag, stored as 1 or "1", lays the veil over it.
    void background_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QJsonValue>("filter");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("veil");
        QTest::newRow("web, flag 1") << u"https://cdn.example/bg.png"_qs << QJsonValue(1)
                                     << u"https://cdn.example/bg.png"_qs << true;
        QTest::newRow("file, flag \"1\"") << u"/tmp/chat-bg/x.png"_qs << QJsonValue(u"1"_qs)
                                          << u"file:///tmp/chat-bg/x.png"_qs << true;
        QTest::newRow("no flag") << u"/tmp/chat-bg/x.png"_qs << QJsonValue(false)
                                 << u"file:///tmp/chat-bg/x.png"_qs << false;
        QTest::newRow("none") << QString() << QJsonValue(1) << QString() << false;
    }
    void background()
    {
        QFETCH(QString, image);
        QFETCH(QJsonValue, filter);
        QFETCH(QString, source);
        QFETCH(bool, veil);
        vt::test::await(
            f->container->get<CredentialStore>().setJson(CredentialStore::chatBackgroundKey(bob),
                QJsonObject { { u"image"_qs, image }, { u"filter"_qs, filter } }));
        auto c = open(bob);
        QCOMPARE(c->window()->background(), source);
        QCOMPARE(c->window()->backgroundVeil(), veil);
    }

    // The mention pill clears the count, then the panel lists the mentioning messages.
    void mentions()
    {
        auto group = open(productGroup);
        QTRY_VERIFY(group->header()->exists());
        QSignalSpy panel(group->window(), &ChatWindowController::mentionPanelRequested);
        vt::test::await(group->window()->openMentionsNow());
        QCOMPARE(panel.count(), 1);
        QTRY_COMPARE(group->window()->mentionCount(), 0);
        QCOMPARE(group->window()->mentions()->rowCount(), 1);
        QVERIFY(group->window()
                    ->mentions()
                    ->data(group->window()->mentions()->index(0), MentionListModel::PreviewRole)
                    .toString()
                    .contains(u"评审"_qs));
    }

    // Mentions belong to unread messages: reading the group takes the tag off the list's
    // row while the open page keeps its pill; a new message that mentions nobody changes
    // neither; one that mentions alice adds to the pill only; the tapped pill stays gone.
    void mentionsFollowReading()
    {
        const auto rowMentions = [this] {
            const std::optional<Conversation> g = f->conversation(productGroup);
            return g ? g->isAt() : -1;
        };
        QTRY_COMPARE(rowMentions(), 1);
        auto group = open(productGroup);
        QTRY_VERIFY(group->header()->exists());
        // Where the mention stands is known once entered: no pill before.
        QCOMPARE(group->window()->mentionCount(), 0);
        enter(*group);
        QTRY_COMPARE(rowMentions(), 0);
        QCOMPARE(group->window()->mentionCount(), 1);

        const int seen = group->window()->messages()->rowCount();
        f->send(bob, productGroup, u"没有提到谁"_qs);
        QTRY_COMPARE(group->window()->messages()->rowCount(), seen + 1);
        QTRY_COMPARE(f->conversation(productGroup)->unread(), 0);
        QCOMPARE(rowMentions(), 0);
        QCOMPARE(group->window()->mentionCount(), 1);

        f->send(bob, productGroup, u"@陈晓雨 看一下"_qs, { alice });
        QTRY_COMPARE(group->window()->mentionCount(), 2);
        QTRY_COMPARE(f->conversation(productGroup)->unread(), 0);
        QCOMPARE(rowMentions(), 0);

        vt::test::await(group->window()->openMentionsNow());
        QCOMPARE(group->window()->mentionCount(), 0);
        f->send(bob, productGroup, u"还是没有提到谁"_qs);
        QTRY_COMPARE(group->window()->messages()->rowCount(), seen + 3);
        QCOMPARE(group->window()->mentionCount(), 0);
        QCOMPARE(rowMentions(), 0);
    }

    // On screen, the mention pill stands only while a mentioning message has not been shown:
    // one above the view raises it until the list reaches it; one that arrives while the list
    // is scrolled away raises it until it comes into view; one that arrives at the newest end
    // never does. The pill sits at its place in the message area.
    void mentionPillFollowsTheScreen()
    {
        // Newer talk pushes the seeded mention of alice above the view, still in the window.
        for (int n = 1; n <= 12; ++n) {
            f->send(bob, productGroup, QStringLiteral("闲聊 %1").arg(n));
        }
        QTRY_VERIFY(f->conversation(productGroup) && f->conversation(productGroup)->unread() >= 12);
        QCOMPARE(f->conversation(productGroup)->isAt(), 1);

        ScreenWindow w(*f->container);
        auto* c = showChatPage(w, productGroup, 420);
        QTRY_VERIFY(c && c->window()->entered());
        QQuickItem* pill = nullptr;
        QTRY_VERIFY((pill = findItem(w.root, u"mentionPill"_qs)) && pill->isVisible());
        QCOMPARE(c->window()->mentionCount(), 1);
        QQuickItem* body = findItem(w.root, u"chatBody"_qs);
        QVERIFY(body);
        const qreal u = 420.0 / 750;
        QCOMPARE(pill->x(), 30 * u);
        QCOMPARE(pill->y() + pill->height(), body->height() - 140 * u);
        w.screenshot(u"chat-mention-pill"_qs, 400);

        // Scrolled to the mentioning message: seen, the pill goes.
        QQuickItem* list = findItem(w.root, u"messageList"_qs);
        MessageListModel* rows = c->window()->messages();
        int mentionRow = -1;
        for (int row = 0; row < rows->rowCount(); ++row) {
            mentionRow = rows->messageAt(row).at().contains(alice) ? row : mentionRow;
        }
        QVERIFY(mentionRow > 0);
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, mentionRow),
            Q_ARG(int, 1 /* ListView.Center */));
        QTRY_VERIFY(!pill->isVisible());
        QCOMPARE(c->window()->mentionCount(), 0);

        // Scrolled away, a new mention raises it until the newest rows are shown.
        const int count = rows->rowCount();
        const int readsBefore = requests(kRead);
        f->send(bob, productGroup, u"@陈晓雨 看这里"_qs, { alice });
        QTRY_COMPARE(rows->rowCount(), count + 1);
        // Its read report lands before the next count starts: on a loaded run it came late.
        QTRY_COMPARE(requests(kRead), readsBefore + 1);
        QTRY_VERIFY(pill->isVisible());
        QCOMPARE(c->window()->mentionCount(), 1);
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        QTRY_VERIFY(!pill->isVisible());

        // At the newest end a mention is on screen as it comes: no pill at all.
        const int reads = requests(kRead);
        f->send(bob, productGroup, u"@陈晓雨 还有这个"_qs, { alice });
        QTRY_COMPARE(rows->rowCount(), count + 2);
        QTRY_COMPARE(requests(kRead), reads + 1);
        QCOMPARE(c->window()->mentionCount(), 0);
        QVERIFY(!pill->isVisible());

        // Scrolled away again without a pill standing, the next mention still raises it.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(list->property("fromNewest").toReal() > 60);
        f->send(bob, productGroup, u"@陈晓雨 最后一条"_qs, { alice });
        QTRY_COMPARE(rows->rowCount(), count + 3);
        QTRY_VERIFY(pill->isVisible());
        QCOMPARE(c->window()->mentionCount(), 1);
    }

    // Scrolling the page by hand: towards the oldest rows the window grows from the store and
    // then from the server; scrolled away, a new message goes on the pill, whose tap brings
    // the newest rows back and clears it.
    void scrolling()
    {
        const QString peer = carol;
        putConversation(peer, 0, 0);
        QList<Message> rows;
        const qint64 start = QDateTime::currentMSecsSinceEpoch() - 100 * 60'000;
        for (int i = 1; i <= 30; ++i) {
            // Older than anything the server holds, so without ids above the server's.
            rows << stored(peer, i % 2 ? peer : alice, i, start + i * 1000, 0, 0);
        }
        putMessages(rows);
        ScreenWindow w(*f->container);
        auto* c = showChatPage(w, carol, 420);
        QQuickWindow& window = w.window;
        QVERIFY(c);
        QTRY_VERIFY(c->window()->entered());
        QTRY_COMPARE(c->window()->messages()->rowCount(), 20);
        QCOMPARE(c->window()->windowSize(), 20);

        // Opened, the list has made only the rows in view; once scrolled it makes rows ahead.
        QQuickItem* list = findItem(w.root, u"messageList"_qs);
        QVERIFY(list);
        const auto rowsOutsideView = [list] {
            int outside = 0;
            const auto* content = list->property("contentItem").value<QQuickItem*>();
            for (QQuickItem* row : content->childItems()) {
                const QRectF box = row->mapRectToItem(list, row->boundingRect());
                if (row->isVisible() && (box.bottom() < 0 || box.top() > list->height())) {
                    ++outside;
                }
            }
            return outside;
        };
        QTRY_VERIFY(!visibleItems(list, u"bubbleText"_qs).isEmpty());
        QCOMPARE(rowsOutsideView(), 0);

        // Drag the list down a few times: the older rows come into view.
        const auto drag = [&window] {
            QPoint at(200, 250);
            QTest::mousePress(&window, Qt::LeftButton, {}, at);
            for (int i = 0; i < 10; ++i) {
                at.ry() += 40;
                QTest::mouseMove(&window, at, 10);
            }
            QTest::mouseRelease(&window, Qt::LeftButton, {}, at, 10);
        };
        for (int i = 0; i < 12 && c->window()->windowSize() < 40; ++i) {
            drag();
            (void)QTest::qWaitFor([&] { return c->window()->windowSize() >= 40; }, 50);
        }
        QTRY_VERIFY(c->window()->windowSize() >= 40);
        QTRY_VERIFY(c->window()->messages()->rowCount() > 30);
        QTRY_VERIFY(rowsOutsideView() > 0);

        // Away from the newest end, a message from carol goes on the pill.
        QVERIFY(f->demo.sendAs(peer, alice, u"while scrolled up"_qs));
        QTRY_COMPARE(c->window()->newCount(), 1);
        QQuickItem* pill = findItem(w.root, u"newMessagePill"_qs);
        QVERIFY(pill && pill->isVisible());
        const QPointF centre = pill->mapToScene(QPointF(pill->width() / 2, pill->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
        QTRY_COMPARE(c->window()->newCount(), 0);
        QTRY_VERIFY(!pill->isVisible());
    }

    // The page on screen: the route's page built by the factory shows plain outside text,
    // the missing-conversation view, and (on request) screenshots in both widths.
    // A row builds its time line, role tag, quote and presence dot only where they show, and
    // lays out the shown ones as before: no gap for a missing tag, the quote under the bubble.
    void rowParts_data()
    {
        QTest::addColumn<bool>("mine");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("roleTag");
        QTest::addColumn<QString>("divider");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("tagText");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("system");
        const QString sent = u"sent"_qs;
        QTest::newRow("plain") << false << false << 3 << QString() << QString() << QString() << sent
                               << false;
        QTest::newRow("owner under a time line")
            << false << false << 1 << u"Yesterday"_qs << QString() << u"Owner"_qs << sent << false;
        QTest::newRow("online admin replying")
            << false << true << 2 << QString() << u"earlier words"_qs << u"Admin"_qs << sent
            << false;
        QTest::newRow("own reply")
            << true << true << 1 << QString() << u"earlier words"_qs << QString() << sent << false;
        QTest::newRow("own, going under a time line")
            << true << false << 3 << u"Yesterday"_qs << QString() << QString() << u"going"_qs
            << false;
        QTest::newRow("own, failed")
            << true << false << 3 << QString() << QString() << QString() << u"failed"_qs << false;
        QTest::newRow("system line under a time line")
            << false << true << 1 << u"Yesterday"_qs << QString() << QString() << sent << true;
        QTest::newRow("own system line")
            << true << false << 3 << QString() << QString() << QString() << u"failed"_qs << true;
    }
    void rowParts()
    {
        QFETCH(bool, mine);
        QFETCH(bool, online);
        QFETCH(int, roleTag);
        QFETCH(QString, divider);
        QFETCH(QString, quote);
        QFETCH(QString, tagText);
        QFETCH(QString, status);
        QFETCH(bool, system);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        f->container->attachTo(&engine);
        QQmlComponent component(&engine);
        component.setData(QByteArrayLiteral("import QtQuick\nimport Vantorell.Chat\n"
                                            "MessageBubble { index: 0\n"
                                            " message { type: \"text\"; senderName: \"Bob\"\n"
                                            " avatar: \"\"; time: \"10:00\"\n"
                                            " systemText: \"Bob recalled\"; body: \"hello\"\n"
                                            " links: false; boxLabel: \"\"; payload: ({}) }\n"
                                            " unit: 0.5 }"),
            QUrl(QStringLiteral("qrc:/test/RowHarness.qml")));
        const QVariantMap properties { { u"mine"_qs, mine }, { u"online"_qs, online },
            { u"roleTag"_qs, roleTag }, { u"divider"_qs, divider }, { u"quote"_qs, quote },
            { u"status"_qs, status }, { u"form"_qs, system ? u"system"_qs : u"text"_qs } };
        // Made as a plain row and then given this one's roles, as the list reuses rows.
        const QVariantMap plain { { u"mine"_qs, false }, { u"online"_qs, false },
            { u"roleTag"_qs, 3 }, { u"divider"_qs, QString() }, { u"quote"_qs, QString() },
            { u"status"_qs, u"sent"_qs }, { u"form"_qs, u"text"_qs } };
        std::unique_ptr<QQuickItem> row(rowWith(component, plain));
        QVERIFY2(row, qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(420, 400);
        row->setParentItem(window.contentItem());
        row->setWidth(420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (auto it = properties.begin(); it != properties.end(); ++it) {
            writeRowValue(row.get(), it.key(), it.value());
        }
        // Laid out again in the next frame's polish.
        QSignalSpy framed(&window, &QQuickWindow::frameSwapped);
        window.update();
        QVERIFY(framed.wait());

        const auto shown = [&row](const QString& name) -> QQuickItem* {
            QQuickItem* item = findItem(row.get(), name);
            return item && item->isVisible() ? item : nullptr;
        };
        const auto textOf = [](QQuickItem* item) {
            return item->childItems().value(0)->property("text").toString();
        };
        const auto rectOf = [&row](QQuickItem* item) {
            return item->mapRectToItem(row.get(), item->boundingRect());
        };
        // Whether the row takes the point (in its own coordinates) as on its message.
        const auto onMessage = [&row](QPointF at) {
            bool result = false;
            const bool called = QMetaObject::invokeMethod(row.get(), "onMessage",
                Q_RETURN_ARG(bool, result), Q_ARG(QPointF, row->mapToScene(at)));
            return called && result;
        };
        QQuickItem* bubble = findItem(row.get(), u"bubble"_qs);
        QVERIFY(bubble);
        QCOMPARE(bubble->isVisible(), !system);
        const QRectF bubbleRect = rectOf(bubble);

        QQuickItem* line = shown(u"rowDivider"_qs);
        QCOMPARE(line != nullptr, !divider.isEmpty());
        const qreal lineBottom = line ? rectOf(line).bottom() : 0.0;
        if (line) {
            QCOMPARE(textOf(line), divider);
            QVERIFY(!onMessage(rectOf(line).center()));
        }

        // A system line: under the time line, the row ending with it, and no menu on it.
        QQuickItem* systemLine = shown(u"systemLine"_qs);
        QCOMPARE(systemLine != nullptr, system);
        if (system) {
            QCOMPARE(systemLine->property("text").toString(), u"Bob recalled"_qs);
            QCOMPARE(rectOf(systemLine->parentItem()).center().x(), 210.0);
            QVERIFY(rectOf(systemLine).top() >= lineBottom);
            QVERIFY(row->height() > rectOf(systemLine).bottom());
            QVERIFY(row->height() < rectOf(systemLine).bottom() + 40);
            QVERIFY(!onMessage(rectOf(systemLine).center()));
            QVERIFY(!shown(u"presenceDot"_qs) && !shown(u"statusMark"_qs));
            return;
        }
        QVERIFY(bubbleRect.top() >= lineBottom);
        QVERIFY(onMessage(bubbleRect.center()));

        // The presence dot on the avatar's lower right corner.
        QQuickItem* dot = shown(u"presenceDot"_qs);
        QCOMPARE(dot != nullptr, online && !mine);
        if (dot) {
            QCOMPARE(
                rectOf(dot).bottomRight(), QPointF((30 + 88) * 0.5, lineBottom + (20 + 88) * 0.5));
        }
        // The sending mark beside the user's own bubble, level with its middle.
        QQuickItem* mark = shown(u"statusMark"_qs);
        QCOMPARE(mark != nullptr, mine && status != u"sent"_qs);
        if (mark) {
            QCOMPARE(shown(u"failedMark"_qs) != nullptr, status == u"failed"_qs);
            QCOMPARE(shown(u"sendingSpinner"_qs) != nullptr, status == u"going"_qs);
            const QRectF at = rectOf(mark);
            QCOMPARE(at.size(), QSizeF(18, 18));
            QVERIFY(at.right() < bubbleRect.left());
            QCOMPARE(at.center().y(), bubbleRect.center().y());
            QVERIFY(onMessage(at.center()));
        }

        QQuickItem* tag = shown(u"roleTag"_qs);
        QCOMPARE(tag != nullptr, !tagText.isEmpty());
        QQuickItem* sender = findItem(row.get(), u"senderLine"_qs);
        QCOMPARE(sender->isVisible(), !mine);
        if (tag) {
            QCOMPARE(textOf(tag), tagText);
            QVERIFY(sender->x() > tag->x() + tag->width());
        } else if (!mine) {
            // No room kept for a missing tag: the name starts where the bubble's column does.
            QCOMPARE(rectOf(sender).left(), rectOf(findItem(row.get(), u"avatar"_qs)).right() + 10);
        }

        QQuickItem* quoted = shown(u"rowQuote"_qs);
        QCOMPARE(quoted != nullptr, !quote.isEmpty());
        if (quoted) {
            QCOMPARE(textOf(quoted), quote);
            QVERIFY(quoted->mapToItem(row.get(), QPointF()).y() >= bubbleRect.bottom());
            QVERIFY(row->height() > quoted->mapToItem(row.get(), QPointF(0, quoted->height())).y());
        }
    }

    // What the frame draws itself, read off the window's pixels: the tail beside a text
    // bubble on the sender's side (none beside a file), and the avatar's placeholder until
    // the picture is there, kept when the picture never comes.
    void drawnParts_data()
    {
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QString>("form");
        // On the demo backend; "" for none.
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<bool>("pictured");
        QTest::newRow("theirs, no picture") << false << u"text"_qs << QString() << false;
        QTest::newRow("own, with its picture")
            << true << u"text"_qs << u"/demo/media/photo.jpg"_qs << true;
        QTest::newRow("theirs, picture missing")
            << false << u"text"_qs << u"/demo/media/gone.jpg"_qs << false;
        QTest::newRow("theirs, a file") << false << u"file"_qs << QString() << false;
    }
    void drawnParts()
    {
        QFETCH(bool, mine);
        QFETCH(QString, form);
        QFETCH(QString, avatar);
        QFETCH(bool, pictured);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        f->container->attachTo(&engine);
        vt::installNetImages(engine, *f->container);
        QQmlComponent component(&engine);
        component.setData(QByteArrayLiteral("import QtQuick\nimport Vantorell.Chat\n"
                                            "MessageBubble { index: 0\n"
                                            " message { senderName: \"Bob\"; time: \"10:00\"\n"
                                            " divider: \"\"; systemText: \"\"; body: \"hello\"\n"
                                            " links: false; quote: \"\"; boxLabel: \"\"\n"
                                            " status: \"sent\"; roleTag: 3 }\n"
                                            " unit: 0.5 }"),
            QUrl(QStringLiteral("qrc:/test/DrawnRowHarness.qml")));
        const QVariantMap payload = form == u"file"_qs ? QVariantMap { { u"badge"_qs, u"PDF"_qs },
            { u"name"_qs, u"plan.pdf"_qs }, { u"size"_qs, u"1 KB"_qs } }
                                                       : QVariantMap {};
        const QString address
            = avatar.isEmpty() ? QString() : f->demo.loopback().apiBase() + avatar;
        std::unique_ptr<QQuickItem> row(rowWith(component,
            { { u"mine"_qs, mine }, { u"form"_qs, form }, { u"type"_qs, form },
                { u"avatar"_qs, address }, { u"payload"_qs, payload } }));
        QVERIFY2(row, qPrintable(component.errorString()));
        QQuickWindow window;
        // Dark, so the white of someone else's bubble shows against it.
        window.setColor(Qt::black);
        window.resize(420, 300);
        row->setParentItem(window.contentItem());
        row->setWidth(420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQuickItem* picture = findItem(row.get(), u"avatar"_qs);
        QVERIFY(picture);
        if (!avatar.isEmpty()) {
            // Ready (1) or, for an address that answers nothing, Error (3).
            QTRY_VERIFY_WITH_TIMEOUT(
                picture->property("status").toInt() == (pictured ? 1 : 3), 10000);
        }
        const QImage shot = settledGrab(window);
        const auto colourAt = [&shot](QPointF at) { return shot.pixelColor(at.toPoint()); };
        const QString dir = qEnvironmentVariable("VT_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            shot.save(
                QStringLiteral("%1/chat-row-%2.png")
                    .arg(dir, QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
        }

        // The tail's middle, just beside the bubble on the sender's side (26 × 0.5 high,
        // 12 × 0.5 under the bubble's top).
        const QRectF bubble
            = findItem(row.get(), u"bubble"_qs)
                  ->mapRectToScene(QRectF(QPointF(), findItem(row.get(), u"bubble"_qs)->size()));
        const QPointF beside(mine ? bubble.right() + 3 : bubble.left() - 3, bubble.top() + 12.5);
        const QColor bubbleColour(mine ? u"#95EC69"_qs : u"#FFFFFF"_qs);
        QCOMPARE(colourAt(beside), form == u"text"_qs ? bubbleColour : QColor(Qt::black));

        // The avatar's left edge halfway down: the placeholder's backdrop, else the picture.
        const QRectF box = picture->mapRectToScene(QRectF(QPointF(), picture->size()));
        QCOMPARE(box.size(), QSizeF(40, 40));
        const QColor edge = colourAt(QPointF(box.left() + 2, box.center().y()));
        if (pictured) {
            QVERIFY2(edge != QColor(u"#DCDCDC"_qs) && edge != QColor(Qt::black),
                qPrintable(edge.name()));
        } else {
            QCOMPARE(edge, QColor(u"#DCDCDC"_qs));
            // The placeholder's head, darker than the backdrop: a ring on the 24 px icon in
            // the avatar's middle.
            const QColor head = colourAt(box.topLeft() + QPointF(8 + 12.5, 8 + 4.5));
            QVERIFY2(head.red() < 0xD0 && head.red() == head.blue(), qPrintable(head.name()));
        }
    }

    // A reused row takes the next message's kind with its roles set one at a time, the form
    // before the payload: it ends with that kind's bubble only, and a bubble it dropped is
    // gone from the row.
    void rowKindFollowsReuse_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("text to file") << u"text"_qs << u"file"_qs;
        QTest::newRow("file to text") << u"file"_qs << u"text"_qs;
        QTest::newRow("file to system line") << u"file"_qs << u"system"_qs;
        QTest::newRow("system line to file") << u"system"_qs << u"file"_qs;
    }
    void rowKindFollowsReuse()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        f->container->attachTo(&engine);
        QQmlComponent component(&engine);
        component.setData(
            QByteArrayLiteral("import QtQuick\nimport Vantorell.Chat\n"
                              "MessageBubble { index: 0\n"
                              " message { mine: false; type: \"text\"; senderName: \"Bob\"\n"
                              " avatar: \"\"; time: \"10:00\"; divider: \"\"\n"
                              " systemText: \"Bob recalled\"; body: \"hello\"; links: false\n"
                              " quote: \"\"; boxLabel: \"\"; status: \"sent\"; roleTag: 3 }\n"
                              " unit: 0.5 }"),
            QUrl(QStringLiteral("qrc:/test/ReusedRowHarness.qml")));
        const auto payloadOf = [](const QString& form) {
            return form == u"file"_qs ? QVariantMap { { u"badge"_qs, u"PDF"_qs },
                { u"name"_qs, u"plan.pdf"_qs }, { u"size"_qs, u"1 KB"_qs } }
                                      : QVariantMap {};
        };
        std::unique_ptr<QQuickItem> row(
            rowWith(component, { { u"form"_qs, from }, { u"payload"_qs, payloadOf(from) } }));
        QVERIFY2(row, qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(420, 400);
        row->setParentItem(window.contentItem());
        row->setWidth(420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        writeRowValue(row.get(), u"form"_qs, to);
        writeRowValue(row.get(), u"payload"_qs, payloadOf(to));
        QSignalSpy framed(&window, &QQuickWindow::frameSwapped);
        window.update();
        QVERIFY(framed.wait());
        // Dropped parts are deleted later: only what the row still holds counts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const QList<QQuickItem*> badges = visibleItems(row.get(), u"fileBadgeText"_qs);
        QCOMPARE(badges.size(), to == u"file"_qs ? 1 : 0);
        if (!badges.isEmpty()) {
            QCOMPARE(badges.first()->property("text").toString(), u"PDF"_qs);
            QVERIFY(findItem(row.get(), u"bubble"_qs)->width() > 0);
        }
        QCOMPARE(visibleItems(row.get(), u"bubbleText"_qs).size(), to == u"text"_qs ? 1 : 0);
        QCOMPARE(visibleItems(row.get(), u"systemLine"_qs).size(), to == u"system"_qs ? 1 : 0);
    }

    // A text with links keeps its natural width: a row laid out narrow and then widened
    // shows its bubble as a row made wide does, not at the width it was wrapped to.
    void linkRowTakesNaturalWidth()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        f->container->attachTo(&engine);
        QQmlComponent component(&engine);
        component.setData(
            QByteArrayLiteral(
                "import QtQuick\nimport Vantorell.Chat\n"
                "MessageBubble { index: 0\n"
                " message { form: \"text\"; mine: false; type: \"text\"\n"
                " senderName: \"Bob\"; avatar: \"\"; time: \"10:00\"; divider: \"\"\n"
                " systemText: \"\"\n"
                " body: \"a link to <a href=\\\"https://example.com\\\">example.com</a>\"\n"
                " links: true; quote: \"\"; boxLabel: \"\"; payload: ({})\n"
                " status: \"sent\"; roleTag: 3 }\n"
                " unit: 0.5 }"),
            QUrl(QStringLiteral("qrc:/test/LinkRowHarness.qml")));
        QQuickWindow window;
        window.resize(420, 400);
        const auto make = [&](qreal width) {
            auto* row = qobject_cast<QQuickItem*>(
                component.createWithInitialProperties({ { u"width"_qs, width } }));
            if (row) {
                row->setParentItem(window.contentItem());
            }
            return std::unique_ptr<QQuickItem>(row);
        };
        std::unique_ptr<QQuickItem> widened = make(100);
        std::unique_ptr<QQuickItem> wide = make(420);
        QVERIFY2(widened && wide, qPrintable(component.errorString()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto bubbleOf = [](QQuickItem* row) { return findItem(row, u"bubble"_qs); };
        QVERIFY(bubbleOf(widened.get())->height() > bubbleOf(wide.get())->height());

        widened->setWidth(420);
        QSignalSpy framed(&window, &QQuickWindow::frameSwapped);
        window.update();
        QVERIFY(framed.wait());
        QCOMPARE(bubbleOf(widened.get())->size(), bubbleOf(wide.get())->size());
        QVERIFY(bubbleOf(wide.get())->width() < 420 - 260 * 0.5);
    }

    // Names and titles from outside on the chat page: a sender name of 3 000 characters with
    // a right-to-left override and line breaks, a location title that would read backwards, a
    // contact card whose name hides marks and newlines, and a conversation whose name carries
    // direction marks. Each is one line, without the controls, cut, and inside the pane.
    void outsideNamesAndTitles()
    {
        const QString hostile = QStringLiteral("\u202Eevil\nname\u200B") + QString(3000, u'n');
        const auto push = [this](QJsonObject data) { f->pushEvent(u"group"_qs, data); };
        const auto frame = [this, &hostile](const QString& type, const QString& content,
                               const QJsonObject& ext, int n) {
            return QJsonObject { { u"id"_qs, 880000 + n },
                { u"msg_id"_qs, QStringLiteral("names-%1").arg(n) }, { u"type"_qs, type },
                { u"content"_qs, content }, { u"toContactId"_qs, productGroup },
                { u"is_group"_qs, 1 }, { u"sendTime"_qs, f->clock->nowMs() },
                { u"extends"_qs, ext },
                { u"fromUser"_qs,
                    QJsonObject { { u"id"_qs, dave }, { u"displayName"_qs, hostile } } } };
        };
        push(frame(u"text"_qs, u"hello"_qs, {}, 1));
        push(frame(u"location"_qs, QStringLiteral("\u202Egnidliub eht\n") + QString(500, u'l'),
            { { u"address"_qs, QStringLiteral("street\u2067\n2") } }, 2));
        push(frame(u"contact"_qs, u"[card]"_qs,
            { { u"id"_qs, carol },
                { u"displayName"_qs,
                    QStringLiteral("car\nol\u202E\u200F") + QString(10000, u'c') } },
            3));
        QTRY_VERIFY(f->message(productGroup, 880003).has_value());
        // A conversation whose name carries direction marks and runs long.
        const QString groupName = QStringLiteral("\u200Fteam\u061C ") + QString(300, u'g');
        QVERIFY(f->conversation(productGroup));
        {
            std::optional<Conversation> g = f->conversation(productGroup);
            const Conversation renamed(g->id(), groupName, g->avatar(), g->lastContent(),
                g->lastSendTime(), g->lastType(), g->isGroup(), g->unread(), g->isAt(), g->isTop(),
                g->isNotice(), g->role(), g->depId(), g->isOnline(), g->draft(), g->extra());
            vt::test::await(ConversationDao(f->db()).upsertConversation(renamed));
        }

        ScreenWindow w(*f->container);
        ChatController* c = showChatPage(w, productGroup, 420);
        QVERIFY(c);
        const auto rowOf = [c](const QString& msgId) -> int {
            for (int i = 0; i < c->window()->messages()->rowCount(); ++i) {
                if (c->window()->messages()->messageAt(i).msgId() == msgId) {
                    return i;
                }
            }
            return -1;
        };
        QTRY_VERIFY(rowOf(u"names-3"_qs) >= 0 && rowOf(u"names-1"_qs) >= 0);
        const auto clean = [](const QString& shown) {
            for (const QChar ch : shown) {
                if (ch == u'\n' || ch.category() == QChar::Other_Format) {
                    return false;
                }
            }
            return !shown.isEmpty() && shown.size() <= 70;
        };
        const auto role
            = [c](int row, int r) { return c->window()->messages()->index(row).data(r); };
        const QString sender
            = role(rowOf(u"names-1"_qs), MessageListModel::SenderNameRole).toString();
        QVERIFY2(clean(sender), qPrintable(sender.left(80)));
        QVERIFY(sender.startsWith(u"evil name"_qs));
        const QVariantMap location
            = role(rowOf(u"names-2"_qs), MessageListModel::PayloadRole).toMap();
        QVERIFY(clean(location.value(u"title"_qs).toString()));
        QVERIFY(location.value(u"title"_qs).toString().startsWith(u"gnidliub eht"_qs));
        QCOMPARE(location.value(u"address"_qs).toString(), u"street 2"_qs);
        const QVariantMap card = role(rowOf(u"names-3"_qs), MessageListModel::PayloadRole).toMap();
        QVERIFY(clean(card.value(u"name"_qs).toString()));
        QVERIFY(card.value(u"name"_qs).toString().startsWith(u"car ol"_qs));
        QTRY_VERIFY(clean(c->header()->title()));
        QVERIFY(c->header()->title().startsWith(u"team "_qs));

        // On screen: every sender line fits inside the page.
        QTRY_VERIFY(!visibleItems(w.root, u"senderLine"_qs).isEmpty());
        for (QQuickItem* line : visibleItems(w.root, u"senderLine"_qs)) {
            const QRectF box = line->mapRectToItem(w.root, line->boundingRect());
            QVERIFY2(
                box.right() <= w.root->width() + 0.5, qPrintable(QString::number(box.right())));
            QVERIFY(!line->property("text").toString().contains(u'\u202E'));
        }
        QQuickItem* title = findItem(w.root, u"chatTitle"_qs);
        QVERIFY(title);
        QTRY_VERIFY(title->property("text").toString().startsWith(u"team "_qs));
        QVERIFY(
            title->mapRectToItem(w.root, title->boundingRect()).right() <= w.root->width() + 0.5);
    }

    void page_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << false << 420;
        QTest::newRow("wide pane") << true << 1280;
    }
    void page()
    {
        QFETCH(bool, embedded);
        QFETCH(int, width);
        const QString language = qEnvironmentVariable("VT_SCREENSHOT_LANG");
        f->send(bob, alice, u"<b>bold?</b> &lt;b&gt;not bold&lt;/b&gt; see example.com"_qs);
        f->container->get<DesktopFlags>().setFeatures(embedded);
        ScreenWindow w(*f->container);
        QVERIFY(showChatPage(w, bob, width, 800, embedded));
        QQuickItem* root = w.root;

        // The bubbles' texts on screen (delegates hang from the list's content item).
        const auto texts = [root] {
            QStringList out;
            for (QQuickItem* item : visibleItems(root, u"bubbleText"_qs)) {
                out << item->property("text").toString();
            }
            return out;
        };
        QTRY_VERIFY(texts().join(u'|').contains(u"&lt;b&gt;not bold&lt;/b&gt;"_qs));
        QQuickItem* title = findItem(root, u"chatTitle"_qs);
        QVERIFY(title);
        QTRY_COMPARE(title->property("text").toString(), u"博哥"_qs);
        QQuickItem* back = findItem(root, u"chatBack"_qs);
        QCOMPARE(back->isVisible(), !embedded);
        QTRY_VERIFY(shownChat(root)->window()->entered());

        // Sent by bob through the backend while the page is open: on screen live.
        // Over the link the pointer is a hand; over the rest of the text it is not. The window
        // picks the cursor before it delivers the move, so each place takes two moves.
        QQuickItem* linked = nullptr;
        for (QQuickItem* item : visibleItems(root, u"bubbleText"_qs)) {
            if (item->property("text").toString().contains(u"example.com"_qs)) {
                linked = item;
            }
        }
        QVERIFY(linked);
        QPointF onLink(-1, -1);
        for (qreal x = linked->width() - 1; x > 0 && onLink.x() < 0; x -= 2) {
            for (qreal y = 1; y < linked->height() && onLink.x() < 0; y += 4) {
                QString link;
                QMetaObject::invokeMethod(linked, "linkAt", Q_RETURN_ARG(QString, link),
                    Q_ARG(qreal, x), Q_ARG(qreal, y));
                if (!link.isEmpty()) {
                    // Well inside the link, not on its edge.
                    onLink = QPointF(x - 10, y + 3);
                }
            }
        }
        QVERIFY(onLink.x() >= 0);
        const auto moveTo = [&w, linked](QPointF at) {
            QTest::mouseMove(&w.window, linked->mapToScene(at - QPointF(1, 0)).toPoint());
            QTest::mouseMove(&w.window, linked->mapToScene(at).toPoint());
        };
        moveTo(onLink);
        QTRY_COMPARE(w.window.cursor().shape(), Qt::PointingHandCursor);
        moveTo(QPointF(3, 4));
        QTRY_COMPARE(w.window.cursor().shape(), Qt::ArrowCursor);

        QVERIFY(f->demo.sendAs(u"bob"_qs, alice, u"just arrived"_qs));
        QTRY_VERIFY(texts().contains(u"just arrived"_qs));

        // Marks beside the user's own messages, and a recall line for anyone's recall.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        Message going = stored(bob, alice, 1, now + 1000);
        Message failed = stored(bob, alice, 2, now + 2000);
        Message recalled(std::nullopt, 900003, u"r-3"_qs, std::nullopt, bob, bob, u"B"_qs, {}, bob,
            alice, u"text"_qs, u"was here"_qs, now + 3000, {}, {}, 0, 0, 1, 0, u"sent"_qs, {});
        putMessages({ going.copyWith(std::nullopt, u"going"_qs),
            failed.copyWith(std::nullopt, u"failed"_qs), recalled });
        const auto shown = [root](const char* name) {
            return visibleItems(root, QString::fromLatin1(name)).size();
        };
        QTRY_COMPARE(shown("failedMark"), 1);
        QCOMPARE(shown("sendingSpinner"), 1);
        QTRY_COMPARE(shown("systemLine"), 1);
        QVERIFY(!texts().contains(u"was here"_qs));

        const QString dir = qEnvironmentVariable("VT_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            // For pictures: replies, role tags, right-to-left and wrapping text, own and other
            // rows in a chat and in the group.
            const auto said = [](const QString& conversation, const QString& from, int n, qint64 at,
                                  const QString& text, const QJsonObject& ext) {
                return Message(std::nullopt, 910000 + n, QStringLiteral("shot-%1").arg(n),
                    std::nullopt, conversation, from, from == alice ? u"陈晓雨"_qs : u"Bob"_qs, {},
                    conversation, alice, u"text"_qs, text, at, {}, ext,
                    conversation == productGroup ? 1 : 0, 0, 0, 0, u"sent"_qs, {});
            };
            const QString rtl = u"שלום, זו הודעה בעברית"_qs;
            const QString longText
                = u"A longer message that wraps over more than one line of the bubble, "
                  "to show the wrapped layout and the line height."_qs;
            putMessages({ said(bob, bob, 1, now + 4000, rtl, {}),
                said(bob, alice, 2, now + 5000, u"own reply"_qs,
                    { { u"content"_qs, u"earlier words"_qs } }),
                said(bob, bob, 3, now + 6000, longText, {}),
                said(productGroup, bob, 4, now + 4000, u"from the owner"_qs, { { u"role"_qs, 1 } }),
                said(productGroup, bob, 5, now + 5000, u"a manager's reply"_qs,
                    { { u"role"_qs, 2 }, { u"content"_qs, u"earlier words"_qs } }),
                said(productGroup, alice, 6, now + 6000, rtl, {}),
                said(productGroup, bob, 7, now + 7000, longText, {}) });
            QTRY_VERIFY(texts().contains(longText));
            settledGrab(w.window).save(QStringLiteral("%1/chat-%2-%3.png")
                                           .arg(dir, language.isEmpty() ? u"en"_qs : language)
                                           .arg(width));
            root->setProperty("conversationId", productGroup);
            settledGrab(w.window).save(QStringLiteral("%1/chat-group-%2-%3.png")
                                           .arg(dir, language.isEmpty() ? u"en"_qs : language)
                                           .arg(width));
        }

        // A conversation that is not stored: its id as the title and the notice.
        root->setProperty("conversationId", u"nobody"_qs);
        QTRY_COMPARE(findItem(root, u"chatTitle"_qs)->property("text").toString(), u"nobody"_qs);
    }
};

VT_TEST_MAIN(TestChatPage)
#include "test_chat_page.moc"
