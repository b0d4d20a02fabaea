/*
 * Exercises the home page's controller and the friend picker for new groups through their public
 * calls, with no window shown. Most tests build a HomeFixture signed in as 10001, move the router,
 * and take the controller built for the page then current. The fixture's holder keeps that
 * controller only until the next preparedPage() or pageController() call, so a pointer taken
 * before such a call must be fetched again. The demo backend outlives the fixtures and is reset
 * before each test function. Lists, counts and replies arrive through the event loop, so the tests
 * wait for them with QTRY checks or await.
 */
#include "home_fixture.h"
#include "test_main.h"
#include "waits.h"

#include "core/net/api_exception.h"
#include "core/ws/ws_service.h"
#include "data/model/conversation.h"
#include "data/model/message.h"
#include "domain/chat_sync/chat_sync_service.h"
#include "domain/group_admin/group_admin_repository.h"
#include "features/home/shell_add_menu.h"
#include "features/home/user_selection_controller.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

const char* const kGroupAdd = "/enterprise/group/add";

// Turns actions into readable names so that a failed comparison prints words instead of numbers.
QStringList names(const QList<ShellAddAction>& actions)
{
    // The enum's integer value is the index here, so this order has to stay in step with
    // ShellAddAction. A new action with value 4 would be past the end of the list.
    static const QStringList all { u"refresh"_qs, u"addFriend"_qs, u"createGroup"_qs, u"scan"_qs };
    QStringList out;
    for (const ShellAddAction a : actions) {
        out << all.at(int(a));
    }
    return out;
}

// The id doubles as the display name. It is a one-to-one conversation, so only the id and the
// unread count differ between callers.
QJsonObject conversationJson(const QString& id, qint64 unread)
{
    // The cast selects QJsonValue's qint64 constructor: on platforms where the bare literal is a
    // long, the overloads would be ambiguous.
    return QJsonObject { { u"id"_qs, id }, { u"displayName"_qs, id }, { u"unread"_qs, unread },
        { u"lastContent"_qs, u"hello"_qs }, { u"lastSendTime"_qs, qint64(1700000000000) },
        { u"type"_qs, u"text"_qs }, { u"is_group"_qs, 0 } };
}

// Builds a text message whose sender is the conversation's own id, as in a one-to-one chat. The
// send time grows with the server id: 777 gives 1700000000777, which is 777 ms after the time
// conversationJson() stores, so the message is the newer of the two.
Message incoming(const QString& conversation, qint64 serverId)
{
    return Message::fromServerJson(
        QJsonObject { { u"id"_qs, serverId }, { u"content"_qs, u"hi"_qs },
            { u"type"_qs, u"text"_qs }, { u"sendTime"_qs, 1700000000000 + serverId },
            { u"is_group"_qs, 0 }, { u"fromUser"_qs, QJsonObject { { u"id"_qs, conversation } } } },
        conversation);
}

} // namespace

class TestHomeController : public QObject {
    Q_OBJECT
private:
    // Started once and shared by the test functions. As a member it outlives the fixtures, which
    // are locals built on a reference to it.
    DemoBackend m_demo;

    // The home page's controller as the route table makes it.
    static HomeController* openHome(HomeFixture& f)
    {
        // go() leaves "/" as the only route, so this also serves to return home from a pushed
        // page.
        f.router().go(u"/"_qs);
        // Null if the current page has a controller of another type, which is why callers check
        // the result.
        return f.pageController<HomeController>();
    }

    // Pushes instead of using go(), so the page that was open stays underneath for a later pop.
    // pageController() looks in the child properties first, so the picker is found whether or not
    // its route is framed.
    static UserSelectionController* openSelection(HomeFixture& f, const QString& location)
    {
        f.router().push(location);
        return f.pageController<UserSelectionController>();
    }

private Q_SLOTS:
    // Qt Test runs this once before the first test; if a check fails here, the test functions are
    // not run.
    void initTestCase()
    {
        QVERIFY(m_demo.loadDefaultSeed());
        QVERIFY(m_demo.start());
    }

    // Runs before each test function, and for data-driven ones before each row. Without it, a
    // reply scripted for kGroupAdd in one test would answer the next, and recorded requests would
    // add up across tests.
    void init()
    {
        QVERIFY(m_demo.loadDefaultSeed());
        m_demo.loopback().clearScripts();
        m_demo.loopback().clearRequests();
    }

    // The four tabs in order; "mine" has its own label; a language change renames them.
    void tabsFollowTheLanguage()
    {
        HomeFixture f(m_demo);
        HomeController* home = openHome(f);
        QVERIFY(home);
        QStringList ids;
        for (const ShellTabSpec& t : home->tabSpecs()) {
            ids << t.id;
        }
        QCOMPARE(ids, (QStringList { u"message"_qs, u"contacts"_qs, u"compass"_qs, u"mine"_qs }));
        QCOMPARE(home->tabSpecs().at(3).title, f.tr("user.mine"));
        QCOMPARE(home->tabSpecs().at(3).label(), f.tr("user.mineTab"));
        QVERIFY(home->tabSpecs().at(0).showAddMenu && home->tabSpecs().at(1).showSearch);
        QVERIFY(!home->tabSpecs().at(2).showAddMenu && !home->tabSpecs().at(3).showSearch);

        // The spy has to exist before the language is loaded, and the check follows with no wait,
        // so the signal must arrive before loadNow() returns.
        QSignalSpy renamed(home, &HomeController::tabsChanged);
        f.container().get<AppI18n>().loadNow(u"zh-Hans"_qs);
        QVERIFY(renamed.count() >= 1);
        QCOMPARE(home->tabSpecs().at(1).title, f.tr("user.contacts"));
        // The comparison with tr() alone would also hold if both sides had stayed in the old
        // language; the literal pins the new one.
        QCOMPARE(home->tabSpecs().at(1).title, u"通讯录"_qs);
    }

    // Each row changes what the menu may offer: desktop features remove scan, run mode 1 removes
    // adding a friend, group chat 0 removes creating a group. The contacts tab has no refresh and
    // puts createGroup first. So contacts with 1, 0 and desktop on loses its three possible
    // entries and the list is empty.
    void addMenu_data()
    {
        QTest::addColumn<int>("runMode");
        QTest::addColumn<int>("groupChat");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("entries");
        const QStringList all { u"refresh"_qs, u"addFriend"_qs, u"createGroup"_qs };
        QTest::newRow("desktop main window: no scan") << 2 << 1 << true << "message" << all;
        QTest::newRow("desktop features off: scan last")
            << 2 << 1 << false << "message" << (QStringList(all) << u"scan"_qs);
        QTest::newRow("run mode 1: no add friend")
            << 1 << 1 << true << "message" << QStringList { u"refresh"_qs, u"createGroup"_qs };
        QTest::newRow("group chat off: no create group")
            << 2 << 0 << true << "message" << QStringList { u"refresh"_qs, u"addFriend"_qs };
        QTest::newRow("contacts tab starts with create group")
            << 2 << 1 << false << "contacts"
            << QStringList { u"createGroup"_qs, u"addFriend"_qs, u"scan"_qs };
        QTest::newRow("contacts tab with nothing allowed")
            << 1 << 0 << true << "contacts" << QStringList();
        QTest::newRow("refresh always")
            << 1 << 0 << false << "compass" << QStringList { u"refresh"_qs, u"scan"_qs };
    }

    // Built from the session's configuration each time the menu opens.
    void addMenu()
    {
        QFETCH(int, runMode);
        QFETCH(int, groupChat);
        QFETCH(bool, desktop);
        QFETCH(QString, tab);
        QFETCH(QStringList, entries);
        HomeFixture f(m_demo, desktop);
        HomeController* home = openHome(f);
        QVERIFY(home);
        // Applied after the controller was built, so the rows pass only if the menu reads the
        // current configuration and not one remembered from construction.
        f.applyConfig([&](GlobalConfig& c) {
            c.sysInfo.runMode = runMode;
            c.chatInfo.groupChat = groupChat;
        });
        QCOMPARE(names(home->addMenuActions(tab)), entries);
        const QVariantList shown = home->addMenuEntries(tab);
        QCOMPARE(shown.size(), entries.size());
        // constFirst() must not be called on an empty list, which the row with nothing allowed
        // produces.
        if (!shown.isEmpty()) {
            QVERIFY(!shown.constFirst().toMap().value(u"label"_qs).toString().isEmpty());
        }
    }

    // Choosing an entry goes where it says; scan is never pushed with desktop features on.
    void addMenuActionsNavigate()
    {
        HomeFixture f(m_demo);
        HomeController* home = openHome(f);
        home->chooseAddAction(int(ShellAddAction::createGroup));
        QCOMPARE(f.router().location(), u"/index/userSelection?type=1"_qs);
        // Choosing the entry left the home page, so each further choice starts from a home opened
        // again, with a new controller.
        home = openHome(f);
        home->chooseAddAction(int(ShellAddAction::addFriend));
        QCOMPARE(f.router().path(), u"/contacts/search"_qs);
        home = openHome(f);
        home->chooseAddAction(int(ShellAddAction::scan));
        QCOMPARE(f.router().path(), u"/"_qs);
        QCOMPARE(f.router().depth(), 1);

        // Refresh waits for the conversation list from the server.
        QSignalSpy refreshing(home, &HomeController::refreshingChanged);
        home->chooseAddAction(int(ShellAddAction::refresh));
        // Two changes mean on and then off, so this waits for the whole refresh to end and not
        // just for its start.
        QTRY_COMPARE(refreshing.count(), 2);
        QCOMPARE(f.requestsTo("/enterprise/im/getContacts"), 1);
        QVERIFY(!home->refreshing());
    }

    // The limit lies between 99, the last count shown as a number, and 100, which already reads
    // "99+". Zero gives an empty text. The casts are needed because a streamed value must have
    // exactly the column's type, and a plain 0 is an int.
    void badgeText_data()
    {
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << qint64(0) << "";
        QTest::newRow("one") << qint64(1) << "1";
        QTest::newRow("99") << qint64(99) << "99";
        QTest::newRow("100") << qint64(100) << "99+";
        QTest::newRow("many") << qint64(12345) << "99+";
    }

    void badgeText()
    {
        QFETCH(qint64, unread);
        QFETCH(QString, text);
        QCOMPARE(unreadBadgeText(unread), text);
    }

    // The badge follows the stored conversations without a reload: 0, then 99 (two rows),
    // then one incoming message makes 100.
    void badgeFollowsTheDatabase()
    {
        HomeFixture f(m_demo);
        HomeController* home = openHome(f);
        auto& conversations = f.container().get<ConversationRepository>();
        QTRY_COMPARE(home->unread(), 0);
        QCOMPARE(home->badgeText(), QString());

        vt::test::await(
            conversations.upsert(Conversation::fromServerJson(conversationJson(u"20001"_qs, 90))));
        vt::test::await(
            conversations.upsert(Conversation::fromServerJson(conversationJson(u"20002"_qs, 9))));
        QTRY_COMPARE(home->unread(), 99);
        QCOMPARE(home->badgeText(), u"99"_qs);

        // Created once the badge has reached 99, so the two upserts are not meant to count, only
        // what the incoming message causes.
        QSignalSpy changed(home, &HomeController::unreadChanged);
        // The sender is 20002 and the signed-in user is 10001, so the message counts as unread:
        // that row goes from 9 to 10, and 90 + 10 makes 100.
        QVERIFY(vt::test::await(
            conversations.applyIncomingMessage(incoming(u"20002"_qs, 777), u"10001"_qs)));
        QTRY_COMPARE(home->unread(), 100);
        QCOMPARE(home->badgeText(), u"99+"_qs);
        QVERIFY(changed.count() >= 1);
    }

    // Through the running app: a message pushed over the websocket raises the badge with no
    // reload.
    void badgeRisesWithAPushedMessage()
    {
        HomeFixture f(m_demo);
        // The backend ties the connection to alice, as a bound device is.
        const QMetaObject::Connection binder
            = connect(&m_demo.loopback(), &LoopbackBackend::clientConnected, this,
                [this](int connection) { m_demo.bind(connection, u"10001"_qs); });
        // The receiver is the test object, which outlives this function, so the connection would
        // otherwise go on binding the connections of later tests to alice. The guard also runs
        // when a failed check returns early.
        auto cleanup = qScopeGuard([binder] { QObject::disconnect(binder); });
        auto& sync = f.container().get<ChatSyncService>();
        // Set up before either service starts, so that the first sync cannot be missed.
        QSignalSpy synced(&sync, &ChatSyncService::missedMessagesSynced);
        sync.start();
        f.session->ws().start();
        QTRY_VERIFY_WITH_TIMEOUT(synced.count() >= 1, 10000);
        // The push further down is addressed by user id, so a connection must already be bound to
        // that user.
        QTRY_VERIFY(!m_demo.connectionsOf(u"10001"_qs).isEmpty());
        HomeController* home = openHome(f);
        QTRY_VERIFY(home->unread() > 0);
        // The seed decides how many messages are unread, so the test compares with this starting
        // value and not with a fixed number.
        const int before = home->unread();

        DemoMessage m;
        m.from = u"10002"_qs;
        m.to = u"10001"_qs;
        m.content = u"are you there?"_qs;
        // Stored first, so that the pushed JSON is made from the record the backend holds, seen
        // from the recipient's side.
        const DemoMessage& stored = m_demo.store().addMessage(m);
        QJsonObject data = m_demo.store().messageJson(stored, u"10001"_qs);
        data.insert(u"contactInfo"_qs,
            m_demo.store().contactInfoJson(u"10001"_qs, stored.conversationFor(u"10001"_qs)));
        m_demo.pushToUser(
            u"10001"_qs, QJsonObject { { u"type"_qs, u"simple"_qs }, { u"data"_qs, data } });
        QTRY_COMPARE(home->unread(), before + 1);
        // Holds only while the seed leaves fewer than 99 unread: from 100 on, the badge would read
        // "99+".
        QCOMPARE(home->badgeText(), QString::number(before + 1));
    }

    // A section names the frame's tab; one naming no tab falls back to the stored tab, clamped.
    void activeTab()
    {
        HomeFixture f(m_demo);
        HomeController* home = openHome(f);
        // With 2 stored, a section that names a tab still wins: "contacts" gives 1, while an
        // unknown or empty section gives 2.
        f.tabIndex().set(2);
        QCOMPARE(home->activeIndex(u"contacts"_qs), 1);
        QCOMPARE(home->activeIndex(u"nowhere"_qs), 2);
        QCOMPARE(home->activeIndex(QString()), 2);
        // Four tabs make 0 to 3 the valid range, so 9 is read as 3, and -4 further down as 0.
        f.tabIndex().set(9);
        QCOMPARE(home->currentIndex(), 3);
        QCOMPARE(home->activeIndex(u"nowhere"_qs), 3);
        f.tabIndex().set(-4);
        QCOMPARE(home->currentIndex(), 0);
    }

    // A rail tab chosen on a routed page goes home with that tab; on "/" it selects in place.
    void railTabFromRoutedPage()
    {
        HomeFixture f(m_demo);
        openHome(f);
        f.router().push(u"/mine/setting"_qs);
        // Framed: the page shows through the frame page, which gets the frame's controller.
        const QVariantList framed = f.preparedPage();
        QCOMPARE(
            framed.value(0).toUrl(), QUrl(u"qrc:/qt/qml/Vantorell/Home/DesktopPageFrame.qml"_qs));
        QCOMPARE(framed.value(1).toMap().value(u"section"_qs).toString(), u"mine"_qs);
        auto* frame = f.pageController<HomeController>();
        QVERIFY(frame);
        // The second argument is true for a choice made on a routed page, and false below, where
        // the home page itself is showing.
        frame->chooseRailTab(2, true);
        QCOMPARE(f.stack(), QStringList { u"/"_qs });
        QCOMPARE(f.tabIndex().value(), 2);

        // The earlier controller belonged to the frame around the settings page; the home page now
        // showing has its own.
        HomeController* home = f.pageController<HomeController>();
        home->chooseRailTab(1, false);
        QCOMPARE(f.stack(), QStringList { u"/"_qs });
        QCOMPARE(home->currentIndex(), 1);
    }

    // Picking B then A posts the ids in that order; the new group's chat replaces the
    // selection, so going back returns to the opener; the group is stored locally.
    void createGroupInPickingOrder()
    {
        HomeFixture f(m_demo);
        f.storeFriends({ { u"10002"_qs, u"Bob"_qs }, { u"10003"_qs, u"Carol"_qs } });
        // The server sends the id as the number 42; the chat route and the local lookup use it as
        // the text "42".
        m_demo.loopback().setReply(QString::fromLatin1(kGroupAdd),
            ScriptedReply::envelope(
                0, QJsonObject { { u"id"_qs, 42 }, { u"displayName"_qs, u"New group"_qs } }));
        openHome(f);
        auto* pick = openSelection(f, u"/index/userSelection?type=1"_qs);
        QVERIFY(pick);
        // Checks the friend model's rows and signals for consistency on every change while the
        // test runs, and reports a breach as a test failure.
        QAbstractItemModelTester tester(
            pick->friends(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_COMPARE(pick->friends()->rowCount(), 2);
        QVERIFY(!pick->canSubmit());

        // Carol before Bob is the reverse of the order in the list, so ids posted in row order
        // would fail the comparison below.
        pick->toggle(u"10003"_qs);
        pick->toggle(u"10002"_qs);
        QVERIFY(pick->canSubmit());
        QSignalSpy finished(pick, &UserSelectionController::submitFinished);
        pick->submit();
        pick->submit(); // a double click
        // True straight after submit(), before any reply can be handled. This is the state during
        // which the second submit() must not post again: one request is expected below.
        QVERIFY(pick->submitting());
        QTRY_COMPARE(finished.count(), 1);
        QTRY_COMPARE(f.router().path(), u"/message/chat"_qs);

        QCOMPARE(f.requestsTo(kGroupAdd), 1);
        QCOMPARE(f.lastBodyTo(kGroupAdd).value(u"user_ids"_qs).toArray(),
            (QJsonArray { u"10003"_qs, u"10002"_qs }));
        // The selection route is gone from the stack, not merely covered by the chat.
        QCOMPARE(f.stack(), (QStringList { u"/"_qs, u"/message/chat?id=42"_qs }));
        QVERIFY(f.router().pop());
        QCOMPARE(f.stack(), QStringList { u"/"_qs });

        const auto stored
            = vt::test::await(f.container().get<ConversationRepository>().find(u"42"_qs));
        QVERIFY(stored.has_value());
        QCOMPARE(stored->isGroup(), 1);
    }

    // A refused creation keeps the picked set and the keyword, shows the server's message once
    // and lets the user submit again.
    void refusedCreationKeepsTheSelection()
    {
        HomeFixture f(m_demo);
        f.storeFriends({ { u"10002"_qs, u"Bob"_qs }, { u"10003"_qs, u"Carol"_qs } });
        m_demo.loopback().setReply(
            QString::fromLatin1(kGroupAdd), ScriptedReply::envelope(1, {}, u"群聊人数不足"_qs));
        openHome(f);
        // Percent-decoded, the preset reads "10002, 90009 ,". It is split at the commas, the
        // spaces are trimmed and the empty last part is dropped, which leaves two ids.
        auto* pick
            = openSelection(f, u"/index/userSelection?type=1&contact_id=10002,%2090009%20,"_qs);
        QTRY_COMPARE(pick->friends()->rowCount(), 2);
        // The preset partner is ticked; an id that is no friend is counted without an avatar.
        QCOMPARE(pick->picked(), (QStringList { u"10002"_qs, u"90009"_qs }));
        // Two ids are picked, but 90009 has no stored friend behind it, so there is only one
        // friend to show.
        QCOMPARE(pick->pickedFriends().size(), 1);
        pick->setKeyword(u"car"_qs);
        // "car" matches "Carol" regardless of case and hides Bob, whose id stays picked.
        QCOMPARE(pick->friends()->rowCount(), 1);
        pick->toggle(u"10003"_qs);

        QSignalSpy finished(pick, &UserSelectionController::submitFinished);
        pick->submit();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        // The toast is queued on the notice bus: it may land a turn after the answer.
        QTRY_COMPARE(f.notices->toasts, QStringList { u"群聊人数不足"_qs });
        QCOMPARE(pick->picked(), (QStringList { u"10002"_qs, u"90009"_qs, u"10003"_qs }));
        QCOMPARE(pick->keyword(), u"car"_qs);
        QVERIFY(!pick->submitting() && pick->canSubmit());
        QCOMPARE(f.router().path(), u"/index/userSelection"_qs);
        QCOMPARE(f.lastBodyTo(kGroupAdd).value(u"user_ids"_qs).toArray(),
            (QJsonArray { u"10002"_qs, u"90009"_qs, u"10003"_qs }));
    }

    // Everything goes while the group is being made: the failure that brings is not reported
    // through the services that went.
    void engineGoesWhileAGroupIsMade()
    {
        ScriptedReply held = ScriptedReply::envelope(0, QJsonObject {});
        // The reply is held for a second so that the block below can end while the request is
        // still open.
        held.delayMs = 1000;
        m_demo.loopback().setReply(QString::fromLatin1(kGroupAdd), held);
        // Counted on the backend itself, as a baseline for detecting the one request made inside
        // the block.
        const qsizetype asked = m_demo.loopback().requestsTo(QString::fromLatin1(kGroupAdd)).size();
        {
            HomeFixture f(m_demo);
            f.storeFriends({ { u"10002"_qs, u"Bob"_qs }, { u"10003"_qs, u"Carol"_qs } });
            openHome(f);
            auto* pick = openSelection(f, u"/index/userSelection?type=1&contact_id=10002"_qs);
            QTRY_COMPARE(pick->friends()->rowCount(), 2);
            pick->toggle(u"10003"_qs);
            pick->submit();
            // The fixture may go only after the request has reached the backend; otherwise the
            // creation might not have begun and the test would prove nothing.
            QTRY_COMPARE(
                m_demo.loopback().requestsTo(QString::fromLatin1(kGroupAdd)).size(), asked + 1);
        }
        vt::test::drainEvents(); // the creation resumes and finds the engine gone
    }

    // Searching filters the rows, never the ticks; no match shows the "search none" text.
    void searchKeepsTicks()
    {
        HomeFixture f(m_demo);
        f.storeFriends({ { u"10002"_qs, u"Bob"_qs }, { u"10003"_qs, u"Carol"_qs } });
        openHome(f);
        auto* pick = openSelection(f, u"/index/userSelection"_qs);
        QTRY_COMPARE(pick->friends()->rowCount(), 2);
        // With no keyword the key is the plain "none" text, even though there are rows at this
        // point.
        QCOMPARE(pick->emptyKey(), u"common.none"_qs);
        pick->toggle(u"10002"_qs);
        // The blanks around the keyword do not matter here: neither friend matches "zzz", and this
        // is now reported as a search without results.
        pick->setKeyword(u"  zzz "_qs);
        QCOMPARE(pick->friends()->rowCount(), 0);
        QCOMPARE(pick->emptyKey(), u"common.searchNone"_qs);
        pick->setKeyword(QString());
        QCOMPARE(pick->friends()->rowCount(), 2);
        const QModelIndex bob = pick->friends()->index(0);
        QCOMPARE(bob.data(FriendPickModel::IdRole).toString(), u"10002"_qs);
        QVERIFY(bob.data(FriendPickModel::PickedRole).toBool());
        // The second toggle removes the only tick, and an empty selection cannot be submitted.
        pick->toggle(u"10002"_qs);
        QVERIFY(!pick->canSubmit());
    }

    // The repository refuses an empty list before any call, and a reply without an id.
    void createGroupFailures()
    {
        HomeFixture f(m_demo);
        auto& groups = f.container().get<GroupAdminRepository>();
        // Reaching QFAIL means that nothing was thrown. An exception of a type not caught here
        // leaves the function and fails the test as well.
        try {
            vt::test::await(groups.createGroup({}));
            QFAIL("no exception");
        } catch (const BusinessException& e) {
            QCOMPARE(e.code(), 400);
            QCOMPARE(e.message(), u"请选择人员"_qs);
        }
        // The refusal with code 400 was made locally: no request went out.
        QCOMPARE(f.requestsTo(kGroupAdd), 0);
        // Code 0 reports success, but the data object is empty, so the reply has no group id to
        // return and this must surface as an error of its own type.
        m_demo.loopback().setReply(
            QString::fromLatin1(kGroupAdd), ScriptedReply::envelope(0, QJsonObject {}));
        try {
            vt::test::await(groups.createGroup({ u"10002"_qs }));
            QFAIL("no exception");
        } catch (const UnknownApiException& e) {
            QCOMPARE(e.message(), u"创建群聊失败：服务端没有返回群 id"_qs);
        }
    }
};

// The class declares Q_OBJECT inside a .cpp file, so its generated moc code has to be included
// after the class definition.
VT_TEST_MAIN(TestHomeController)
#include "test_home_controller.moc"
