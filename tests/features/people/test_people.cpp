// Profiles, friend requests, searches, friend data and group joining through the real
// composition: alice's engine against the demo backend, each page's controller built by the
// route table's factory, and the pages themselves in a window.
#include "hostile_name.h"
#include "screen_window.h"
#include "signed_in_fixture.h"
#include "test_main.h"
#include "test_text.h"

#include "core/net/network_access.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "core/util/service_container.h"
#include "data/db/contact_dao.h"
#include "data/model/friend_apply.h"
#include "data/model/group_join_info.h"
#include "data/repo/contact_repository.h"
#include "data/repo/conversation_repository.h"
#include "domain/contacts/local_search.h"
#include "domain/contacts/pending_apply_count.h"
#include "domain/contacts/user_detail_actions.h"
#include "domain/contacts/user_group_manage.h"
#include "features/home/home_controller.h"
#include "features/home/home_pages.h"
#include "features/people/friend_data_controller.h"
#include "features/people/group_join_controller.h"
#include "features/people/local_search_controller.h"
#include "features/people/new_friends_controller.h"
#include "features/people/people_row_model.h"
#include "features/people/profile_seams.h"
#include "features/people/user_detail_controller.h"
#include "features/people/user_search_controller.h"
#include "features/report/report_form_controller.h"
#include "waits.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

// The user who is no friend of alice at the start: the search finds her by the name "fern", the
// routes and the contact table know her by this id.
const QString fern = QStringLiteral("10005");

// Reads the contact table through the DAO, so it tells what was really stored and not what a
// controller or page shows. Groups lie in the same table: joinGroup asks for "group-2" this way.
bool hasContact(ServiceContainer& c, const QString& id)
{
    const QList<Contact> all = vt::test::await(ContactDao(c.get<AppDatabase>()).allContacts());
    return std::any_of(all.begin(), all.end(), [&](const Contact& x) { return x.id() == id; });
}

} // namespace

// Drives the people pages on two levels: most tests open a route and call its controller directly,
// the later ones show the app in a ScreenWindow and click. Both read the outcome from the requests
// the demo backend received, the toasts, the router's stack and the contact table.
class TestPeople : public QObject {
    Q_OBJECT
private:
    // A controller got from f->open or f->current lives only until the next such call or a reset
    // of the holder, so a test that needs two at once has to take the holder over, as friendData
    // does.
    std::unique_ptr<ComposedFixture> f;

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so a friend
    // deleted or a group joined in one test is still as seeded in the next.
    void init()
    {
        f = std::make_unique<ComposedFixture>();
        f->start();
    }
    void cleanup() { f.reset(); }

    // Which actions a card offers, by run mode, friendship, account and switches.
    void actionRules_data()
    {
        // The rows fix these rules. In mode 1 friendship does not matter and nobody can be added
        // or deleted. In mode 2 a stranger can only be added, and a friend gets everything but
        // "add". Mode 3 treats a friend like mode 2 but without "del", and offers a stranger
        // nothing at all.
        QTest::addColumn<QByteArray>("detail");
        QTest::addColumn<QString>("me");
        QTest::addColumn<int>("runMode");
        QTest::addColumn<bool>("simpleChat");
        QTest::addColumn<bool>("calls");
        // send, call, webrtc, add, del
        QTest::addColumn<QList<bool>>("expected");
        // The blanks around the number are deliberate: the first row still expects the phone call,
        // so the account has to be trimmed before it is judged.
        const QByteArray stranger = "{\"user_id\": \"7\", \"account\": \" 13912345678 \"}";
        // What makes this user a friend is the "friend" object; the rest differs from the stranger
        // only by the blanks.
        const QByteArray friendly
            = "{\"user_id\": \"7\", \"account\": \"13912345678\", \"friend\": {\"friend_id\": 3}}";
        const QByteArray plain = "{\"user_id\": \"7\", \"account\": \"bob\"}";
        QTest::newRow("mode 1 stranger, mobile") << stranger << "1" << 1 << true << true
                                                 << QList<bool> { true, true, true, false, false };
        QTest::newRow("mode 2 stranger") << stranger << "1" << 2 << true << true
                                         << QList<bool> { false, false, false, true, false };
        QTest::newRow("mode 2 friend") << friendly << "1" << 2 << true << true
                                       << QList<bool> { true, true, true, false, true };
        // Switching one-to-one chat off takes away only webrtc here: sending, the phone call and
        // deleting stay for a friend.
        QTest::newRow("one-to-one chat off") << friendly << "1" << 2 << false << true
                                             << QList<bool> { true, true, false, false, true };
        // Two causes in one row: "bob" is no mobile number, so call is off, and the calls switch
        // is off, so webrtc is off. Only sending is left.
        QTest::newRow("calls off, no mobile") << plain << "1" << 1 << true << false
                                              << QList<bool> { true, false, false, false, false };
        // The viewer's id equals the card's user_id, and that beats the friendship and both
        // switches: the same detail with viewer "1" gives four actions, with "7" none.
        QTest::newRow("own card") << friendly << "7" << 2 << true << true
                                  << QList<bool> { false, false, false, false, false };
        QTest::newRow("mode 3 friend") << friendly << "1" << 3 << true << true
                                       << QList<bool> { true, true, true, false, false };
        QTest::newRow("mode 3 stranger") << stranger << "1" << 3 << true << true
                                         << QList<bool> { false, false, false, false, false };
    }
    void actionRules()
    {
        QFETCH(QByteArray, detail);
        QFETCH(QString, me);
        QFETCH(int, runMode);
        QFETCH(bool, simpleChat);
        QFETCH(bool, calls);
        QFETCH(QList<bool>, expected);
        const UserDetailActions a = userDetailActionsOf(
            UserDetail::fromServerJson(QJsonDocument::fromJson(detail).object()), me, runMode,
            simpleChat, calls);
        // The extra parentheses keep the commas of the braced list from being read as separate
        // macro arguments. The order is that of the "expected" column: send, call, webrtc, add,
        // del.
        QCOMPARE((QList<bool> { a.send, a.call, a.webrtc, a.add, a.del }), expected);
    }

    // A mobile account is judged after trimming: it starts with 1, a second digit of 2 is refused,
    // and ten digits are too few where eleven pass.
    void mobileAccounts()
    {
        QVERIFY(isMobileAccount(u" 13812345678 "_qs));
        QVERIFY(!isMobileAccount(u"12812345678"_qs)); // second digit 2
        QVERIFY(!isMobileAccount(u"23812345678"_qs));
        QVERIFY(!isMobileAccount(u"1381234567"_qs));
    }

    // The member block: only owners and managers see it, never for the owner's card.
    void memberBlock()
    {
        // Two units are in play: the current time is passed in milliseconds, while no_speak_time
        // counts seconds, hence the division by 1000 wherever a mute end is built.
        const qint64 now = QDateTime(QDate(2026, 3, 1), QTime(8, 0)).toMSecsSinceEpoch();
        const qint64 inAnHour = now / 1000 + 3600;
        // manageRole is the viewer's standing in the group, role that of the user on the card. In
        // the calls below "5" is the viewer and "9" the user looked at.
        const auto info = [&](int manageRole, const char* owner, int role, qint64 muteEnd) {
            return QJsonObject { { u"manageRole"_qs, manageRole }, { u"owner_id"_qs, owner },
                { u"name"_qs, u"产品小组"_qs },
                { u"userInfo"_qs,
                    QJsonObject { { u"role"_qs, role }, { u"no_speak_time"_qs, muteEnd } } } };
        };
        // Three ways to get no block: the viewer is a plain member (manageRole 3), the card is the
        // owner's ("9" owns the group, though the viewer is a manager), or there is no group
        // information at all.
        QVERIFY(!userGroupManageBlockOf(info(3, "1", 3, 0), u"5"_qs, u"9"_qs, now));
        QVERIFY(!userGroupManageBlockOf(info(2, "9", 1, 0), u"5"_qs, u"9"_qs, now));
        QVERIFY(!userGroupManageBlockOf({}, u"5"_qs, u"9"_qs, now));

        // A manager (2) looks at a plain member (3) whose mute still runs: the block is there, but
        // without the owner's rights.
        const auto byManager
            = userGroupManageBlockOf(info(2, "1", 3, inAnHour), u"5"_qs, u"9"_qs, now);
        QVERIFY(byManager);
        QVERIFY(!byManager->owner);
        QCOMPARE(byManager->roleLabelKeyOrEmpty(), u"group.user"_qs);
        // The mute end is shown in local time: 08:00 on 1 March plus 3600 seconds reads "03-01
        // 09:00".
        QCOMPARE(
            byManager->muted, QDateTime::fromSecsSinceEpoch(inAnHour).toString(u"MM-dd HH:mm"_qs));

        // The viewer's id is also the owner_id and the card's user has role 2, so both flags are
        // set. The mute ended 60 seconds before now, which has to read like no mute.
        const auto byOwner
            = userGroupManageBlockOf(info(1, "5", 2, now / 1000 - 60), u"5"_qs, u"9"_qs, now);
        QVERIFY(byOwner && byOwner->owner && byOwner->manager);
        QVERIFY(byOwner->muted.isEmpty()); // the mute has ended
    }

    void applyRows()
    {
        // The first row carries both ids and both user blocks, to show which one wins; the second
        // has an empty friend_id and no status; the third has no id of either kind and is dropped.
        const QList<FriendApply> rows = parseApplyRows({
            obj("{\"friend_id\": 5, \"id\": 9, \"status\": 2, \"create_user_info\": {\"user_id\": "
                "\"7\", \"realname\": \"Ann\"}, \"user_id_info\": {\"user_id\": \"8\"}}"),
            obj("{\"friend_id\": \"\", \"id\": 9, \"user_id_info\": {\"user_id\": \"8\"}}"),
            obj("{\"status\": 2}"),
        });
        QCOMPARE(rows.size(), 2);
        // friend_id 5 wins over id 9, and create_user_info ("7") over user_id_info ("8"). The
        // second row falls back to the other one each time, giving "9" and "8".
        QCOMPARE(rows[0].id, u"5"_qs);
        QCOMPARE(rows[0].userId, u"7"_qs);
        QCOMPARE(rows[0].title(), u"Ann"_qs);
        QCOMPARE(rows[1].id, u"9"_qs);
        // A missing status becomes -1 and not 0, so it cannot be taken for a status the server
        // sent. Such a row offers no action and is not counted as pending, which is why the count
        // below is 1 and not 2.
        QCOMPARE(rows[1].status, -1);
        QCOMPARE(rows[1].userId, u"8"_qs);
        QCOMPARE(NewFriendsController::actionOf(ApplyTab::sent, 2), u"wait"_qs);
        QCOMPARE(NewFriendsController::actionOf(ApplyTab::received, -1), QString());
        QCOMPARE(countPendingApplies(rows), 1);
    }

    void joinInfo_data()
    {
        // Invitations count as open unless the setting clearly says otherwise: only the row with
        // invite 0 is closed, while an unreadable setting and the word "maybe" leave them open.
        // The setting may come as an object or as JSON packed in a string. Membership is read from
        // is_join or isJoin; "2" and true mean joined, "false", 0 and a missing field do not.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("inviteOpen");
        QTest::addColumn<bool>("joined");
        QTest::newRow("closed as text")
            << QByteArray("{\"setting\": \"{\\\"invite\\\": 0}\"}") << false << false;
        QTest::newRow("open as text")
            << QByteArray("{\"setting\": {\"invite\": \"1\"}}") << true << false;
        QTest::newRow("true") << QByteArray(
            "{\"setting\": {\"invite\": \"true\"}, \"is_join\": \"2\"}")
                              << true << true;
        QTest::newRow("unreadable")
            << QByteArray("{\"setting\": \"{oops\", \"is_join\": \"false\"}") << true << false;
        QTest::newRow("maybe") << QByteArray(
            "{\"setting\": {\"invite\": \"maybe\"}, \"is_join\": 0}")
                               << true << false;
        QTest::newRow("none") << QByteArray("{\"isJoin\": true}") << true << true;
    }
    void joinInfo()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, inviteOpen);
        QFETCH(bool, joined);
        const GroupJoinInfo info = GroupJoinInfo::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(info.inviteOpen, inviteOpen);
        QCOMPARE(info.joined, joined);
    }

    // A stranger's card offers only "add"; a blank greeting sends nothing; the request goes,
    // and when the other side agrees the new friend arrives live.
    void addFriendAndSeeItAccepted()
    {
        auto* c = f->open<UserDetailController>(u"/contacts/detail?id="_qs + fern);
        QVERIFY(c);
        // Opening the route only builds the controller; in these tests without a window the load
        // has to be asked for by hand.
        c->load();
        QVERIFY(waitFor(c, &UserDetailController::loaded));
        QVERIFY(c->shown());
        QVERIFY(c->canAdd());
        // A stranger's card hides all that needs a friendship: sending, the "more" menu and the
        // friend data page.
        QVERIFY(!c->canSend() && !c->showMore() && !c->showFriendData());

        c->addFriend(u"   "_qs);
        // value() answers an empty string for the index -1, so the comparison can be repeated
        // while no toast has come in yet; at() would assert there.
        QTRY_COMPARE(f->toasts.value(f->toasts.size() - 1), f->tr("friend.inputRemark"));
        QCOMPARE(f->requests("/enterprise/friend/add"), 0);

        QSignalSpy done(c, &UserDetailController::actionFinished);
        c->addFriend(u"hi, alice here"_qs);
        // The busy flag is set within the call itself, before any answer; that is what lets the
        // second addFriend be ignored.
        QVERIFY(c->busy());
        c->addFriend(u"again"_qs); // a second tap while the first runs sends nothing
        QVERIFY(done.wait());
        QCOMPARE(f->requests("/enterprise/friend/add"), 1);
        QCOMPARE(f->lastBody("/enterprise/friend/add").value(u"remark").toString(),
            u"hi, alice here"_qs);

        // The request alone makes no contact: the row may appear only after the other side has
        // agreed.
        QVERIFY(!hasContact(*f->container, fern));
        QVERIFY(f->demo.answerRequestAs(u"fern"_qs, u"alice"_qs, true));
        // Nothing is loaded or synced between the answer and this wait, so the contact can only
        // come in over the live connection.
        QTRY_VERIFY_WITH_TIMEOUT(hasContact(*f->container, fern), 10000);
    }

    // Two loads of one card: the answer of the older one, arriving last, is dropped.
    void latestLoadWins()
    {
        // The scripted answer bears another name than the backend's own, so the name on the card
        // tells which of the two loads was taken.
        ScriptedReply stale = ScriptedReply::envelope(
            0, QJsonObject { { u"user_id"_qs, bob }, { u"realname"_qs, u"Stale"_qs } });
        // Long enough for the second load to be asked and answered while the first is still held
        // back.
        stale.delayMs = 800;
        f->demo.loopback().queueReply(u"/enterprise/im/getUserInfo"_qs, stale);
        auto* c = f->open<UserDetailController>(u"/contacts/detail?id="_qs + bob);
        QSignalSpy loaded(c, &UserDetailController::loaded);
        int answers = 0;
        // Context object of the connection below: the lambda writes to a local variable, and the
        // connection ends with this object when the test returns, early or not.
        QObject watch;
        // Counts answers at the network level. The dropped answer makes the controller emit
        // nothing, so its own signals could not tell when that answer had arrived.
        QObject::connect(&f->container->get<NetworkAccess>().manager(),
            &QNetworkAccessManager::finished, &watch, [&answers](QNetworkReply* reply) {
                answers += reply->url().path().endsWith(u"/enterprise/im/getUserInfo") ? 1 : 0;
            });
        c->load();
        // The second load waits until the first request has reached the server; otherwise the
        // queued slow answer could go to the wrong one of the two.
        QTRY_COMPARE(f->requests("/enterprise/im/getUserInfo"), 1);
        c->load();
        // The first loaded signal has to come from the second load, as the first is still waiting
        // for its answer.
        QVERIFY(loaded.wait());
        QCOMPARE(c->displayName(), u"博哥"_qs);
        // The delayed older answer arrives last: it changes nothing.
        QTRY_COMPARE_WITH_TIMEOUT(answers, 2, 10000);
        negativeCheckPause(); // proves nothing follows from it
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(c->displayName(), u"博哥"_qs);
    }

    // Delete with the block switch: the agreed body, the row goes only after success, and a
    // refusal keeps the row and shows the server's words.
    void deleteFriend()
    {
        auto& contacts = f->container->get<ContactRepository>();
        // Fills the local table from the server, so that carol has a row which the deletion can
        // take away.
        vt::test::await(contacts.syncFromServer());
        QVERIFY(hasContact(*f->container, carol));

        // dave is no friend on the server: refused, and a local row of his stays.
        vt::test::await(contacts.upsertFromServer(
            obj("{\"id\": \"10004\", \"displayName\": \"Dave\", \"is_group\": 0}")));
        auto* refused = f->open<UserDetailController>(u"/contacts/detail?id=10004"_qs);
        refused->load();
        QVERIFY(waitFor(refused, &UserDetailController::loaded));
        refused->deleteFriend(false);
        // actionFinished comes after a refusal too, so it says only that the call is over; the
        // row, the toast and the route tell how it went.
        QVERIFY(waitFor(refused, &UserDetailController::actionFinished));
        QVERIFY(hasContact(*f->container, dave));
        QTRY_VERIFY(!f->toasts.isEmpty());
        // After a refusal the card stays open, unlike the successful deletion further down, which
        // closes it.
        QCOMPARE(f->top(), u"/contacts/detail?id=10004"_qs);
        f->router().pop();

        auto* c = f->open<UserDetailController>(u"/contacts/detail?id="_qs + carol);
        c->load();
        QVERIFY(waitFor(c, &UserDetailController::loaded));
        QVERIFY(c->showMore() && c->canSend());
        // Taken while the card is on the stack, so depth - 1 at the end means that exactly this
        // one page has gone.
        const int depth = f->router().depth();
        c->deleteFriend(true);
        QVERIFY(c->busy());
        QVERIFY(waitFor(c, &UserDetailController::actionFinished));
        const QJsonObject body = f->lastBody("/enterprise/friend/del");
        // The type is checked before the value: the id has to go out as a JSON number, not as the
        // string the app keeps it in.
        QVERIFY(body.value(u"id").isDouble());
        QCOMPARE(body.value(u"id").toInteger(), carol.toLongLong());
        // The block switch given to deleteFriend(true) travels in the same request.
        QCOMPARE(body.value(u"is_black"), QJsonValue(true));
        QVERIFY(!hasContact(*f->container, carol));
        QCOMPARE(f->router().depth(), depth - 1); // the routed card closed itself
    }

    // The card's report opens the report sheet on the viewed user (scene "profile"); the
    // avatar opens the picture viewer on that picture alone.
    void reportAndAvatar()
    {
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        auto* c = f->open<UserDetailController>(u"/contacts/detail?id="_qs + carol);
        c->load();
        QVERIFY(waitFor(c, &UserDetailController::loaded));
        Dialogs& dialogs = f->container->get<Dialogs>();
        QSignalSpy opened(&dialogs, &Dialogs::popupOpened);
        c->report(w.root);
        // The popup may open within the call or later, so the count is looked at first; waiting
        // alone would miss a signal already recorded.
        QVERIFY(opened.count() == 1 || opened.wait(5000));
        QObject* popup = opened.at(0).at(0).value<QObject*>();
        // The sheet is the popup's content, and its controller is read from a property: the
        // report's target can be checked without filling in the form.
        auto* sheet = popup->property("contentObject").value<QQuickItem*>();
        QVERIFY(sheet);
        auto* form
            = qobject_cast<ReportFormController*>(sheet->property("controller").value<QObject*>());
        QVERIFY(form);
        QCOMPARE(form->target(), ReportTarget::user(ReportScene::profile, carol, c->displayName()));
        // Closes the sheet with its own "done" function and the value false. Arguments of
        // functions written in QML are passed as QVariant, hence the double wrapping.
        QMetaObject::invokeMethod(sheet, "done", Q_ARG(QVariant, QVariant(false)));
        QTRY_VERIFY(dialogs.currentPopup() == nullptr);
        QVERIFY(f->toasts.isEmpty());

        const int depth = f->router().depth();
        const QString picture = u"https://example.com/a.png"_qs;
        f->container->get<ProfileSeams>().openAvatar(picture);
        QCOMPARE(f->router().depth(), depth + 1);
        // The viewer gets a list with this one picture, so there is nothing to swipe to.
        QCOMPARE(
            f->router().current().args.value(u"images"_qs).toStringList(), QStringList { picture });
        QVERIFY(f->top().startsWith(u"/media/image"_qs));

        // An avatar that names a file of this machine opens nothing.
        f->router().pop();
        QCOMPARE(f->router().depth(), depth);
        // Both spellings of a local file are tried, the URL and the bare path. The push above
        // showed in the depth at once, so an unchanged depth right after the call is proof enough.
        for (const QString& local : { u"file:///etc/passwd"_qs, u"/etc/passwd"_qs }) {
            f->container->get<ProfileSeams>().openAvatar(local);
            QCOMPARE(f->router().depth(), depth);
        }
    }

    // 11 received requests: two pages; agreeing posts the id as a number and true, and the
    // contacts badge is counted again.
    void friendRequests()
    {
        DemoStore& store = f->demo.store();
        // Ten new askers join the one request already seeded: 11 in all, which at ten a page makes
        // one full page and a second with a single row.
        for (int i = 0; i < 10; ++i) {
            const DemoUser& u = store.addUser(QStringLiteral("asker%1").arg(i),
                QStringLiteral("Asker %1").arg(i), u"pw-123456"_qs);
            // Addressed to alice with status 2, the status that counts as pending; the badge below
            // therefore reads 11.
            store.friendRequests().append(DemoFriendRequest {
                store.nextRequestId(), u.id, alice, u"hello"_qs, 2, store.now() });
        }
        auto& pending = f->container->get<PendingApplyCount>();
        QCOMPARE(vt::test::await(pending.reload()), 11);

        auto* c = f->open<NewFriendsController>(u"/contacts/friend"_qs);
        QVERIFY(c);
        // Checks the model's signals and indexes during each change that follows, so a page load
        // that swaps rows without announcing it fails here.
        QAbstractItemModelTester tester(c->rows());
        c->loadPage(1);
        QVERIFY(waitFor(c, &NewFriendsController::pageLoaded));
        QCOMPARE(c->rows()->rowCount(), 10);
        QCOMPARE(c->pagerText(), u"1 / 2"_qs);
        QVERIFY(!c->canPrevious() && c->canNext());
        c->nextPage();
        QVERIFY(waitFor(c, &NewFriendsController::pageLoaded));
        QCOMPARE(c->rows()->rowCount(), 1);
        QVERIFY(c->canPrevious() && !c->canNext());
        // The oldest one is dave's, from the seed.
        const PeopleRow dave = *c->rows()->at(0);
        QCOMPARE(dave.id, vt::test::dave);
        QCOMPARE(dave.action, u"option"_qs);

        // The answer takes the id of the request, not of the user who asked; it is this id that
        // goes out as friend_id.
        c->respond(dave.requestId, true);
        QVERIFY(c->answering());
        QVERIFY(waitFor(c, &NewFriendsController::responded));
        const QJsonObject body = f->lastBody("/enterprise/friend/update");
        QVERIFY(body.value(u"friend_id").isDouble());
        QCOMPARE(body.value(u"friend_id").toInteger(), dave.requestId.toLongLong());
        QCOMPARE(body.value(u"status"), QJsonValue(true));
        // The page does not touch the count in this test: it falls from 11 to 10 as a result of
        // the answer itself.
        QTRY_COMPARE(pending.count(), 10);
        // While the page is loading again the list may be empty, so the row is read only when
        // there is one. Once agreed, the row offers "send" in place of the answer.
        QTRY_COMPARE(c->rows()->rowCount() == 1 ? c->rows()->at(0)->action : QString(), u"send"_qs);

        // The sent tab: alice's own requests, waiting.
        c->selectTab(1);
        QVERIFY(waitFor(c, &NewFriendsController::pageLoaded));
        QCOMPARE(c->page(), 1);
        QCOMPARE(c->rows()->rowCount(), 0);
        QCOMPARE(c->pagerText(), QString());
    }

    // The page closes while the server has not yet answered an agreement: the answer still
    // stands, so its words are shown and the badge is counted again without the page.
    void respondThenClosePage()
    {
        auto& pending = f->container->get<PendingApplyCount>();
        QCOMPARE(vt::test::await(pending.reload()), 1);
        auto* c = f->open<NewFriendsController>(u"/contacts/friend"_qs);
        c->loadPage(1);
        QVERIFY(waitFor(c, &NewFriendsController::pageLoaded));
        QCOMPARE(c->rows()->rowCount(), 1);
        const PeopleRow dave = *c->rows()->at(0);

        ScriptedReply held = ScriptedReply::envelope(0, {}, u"Agreed with Dave"_qs);
        // Half a second in which the page can be closed before the answer comes.
        held.delayMs = 500;
        // The queued reply stands in for the backend's own handling, so the store does not change
        // by it; the test has to let alice agree in the store itself further down, or the badge
        // would be counted as 1 again.
        f->demo.loopback().queueReply(u"/enterprise/friend/update"_qs, held);
        // Taken after the first count and the page's own load, so only list reads that follow the
        // answer are added to it.
        const int listReads = f->requests("/enterprise/friend/index");
        c->respond(dave.requestId, true);
        QVERIFY(c->answering());
        // Turns null when the controller is destroyed, and so proves that the page is really gone
        // and the answer has to be handled without it.
        QPointer<NewFriendsController> page(c);
        f->router().pop();
        // Popping the route is not enough here, as the holder and not a window owns the
        // controller.
        f->holder.reset();
        QVERIFY(!page);
        QTRY_COMPARE(f->requests("/enterprise/friend/update"), 1);
        // The held answer is the server agreeing.
        QVERIFY(f->demo.answerRequestAs(alice, vt::test::dave, true));

        QTRY_COMPARE_WITH_TIMEOUT(
            f->toasts.value(f->toasts.size() - 1), u"Agreed with Dave"_qs, 5000);
        QTRY_COMPARE(pending.count(), 0);
        negativeCheckPause(); // the closed page reloads no list of its own
        // The one extra read is the badge being counted again; a second would come from the closed
        // page.
        QCOMPARE(f->requests("/enterprise/friend/index"), listReads + 1);
    }

    // A blank keyword only hints; a found stranger is viewed, a found friend messaged.
    void userSearch()
    {
        auto* c = f->open<UserSearchController>(u"/contacts/search"_qs);
        QVERIFY(c);
        // Before any search the empty list has a neutral text; only a search that found nothing
        // changes it to "friend.searchNoData", as the end of this test shows.
        QCOMPARE(c->emptyKey(), u"common.none"_qs);
        c->setKeyword(u"  "_qs);
        c->search();
        QTRY_COMPARE(f->toasts.value(f->toasts.size() - 1), f->tr("user.seachUser"));
        QCOMPARE(f->requests("/enterprise/im/searchUser"), 0);

        c->setKeyword(u"fern"_qs);
        c->search();
        QVERIFY(waitFor(c, &UserSearchController::searchFinished));
        QCOMPARE(c->results()->rowCount(), 1);
        QCOMPARE(c->results()->at(0)->action, u"view"_qs);
        // The action of the row decides what act() does: for "view" it opens the profile.
        c->act(0);
        QCOMPARE(f->top(), u"/contacts/detail?id=10005"_qs);
        f->router().pop();

        // The search page is on top again, and current() builds a new controller for it. The old
        // pointer must not be used after this line, since its holder has been replaced.
        c = f->current<UserSearchController>();
        c->setKeyword(u"nobody-by-this-name"_qs);
        c->search();
        QVERIFY(waitFor(c, &UserSearchController::searchFinished));
        QCOMPARE(c->results()->rowCount(), 0);
        QCOMPARE(c->emptyKey(), u"friend.searchNoData"_qs);
    }

    // The local search: friends and groups as the type allows; a tap opens the profile on the
    // contacts search and the chat elsewhere.
    void localSearch()
    {
        // This search works on what is stored locally, so the contacts have to be there before a
        // keyword is typed.
        vt::test::await(f->container->get<ContactRepository>().syncFromServer());
        auto* c = f->open<LocalSearchController>(u"/index/search?type=2"_qs);
        QVERIFY(c);
        QAbstractItemModelTester tester(c->results());
        QCOMPARE(c->titleKey(), u"common.searchContacts"_qs);
        QVERIFY(c->empty());
        c->setKeyword(u"LIKA"_qs); // carol's pinyin, in upper case
        QTRY_VERIFY(!c->empty());
        // Row 0 is the section's header and the hits start at 1, which is why open() is given 1
        // here and for the group below.
        QCOMPARE(c->results()->at(0)->kind, u"header"_qs);
        QCOMPARE(c->results()->at(1)->id, carol);
        c->open(1);
        // On the contacts search (type 2) a tap leads to the profile and not to the chat.
        QCOMPARE(f->top(), u"/contacts/detail?id=10003"_qs);

        auto* groups = f->open<LocalSearchController>(u"/index/search?type=3"_qs);
        groups->setKeyword(u"产品"_qs);
        QTRY_VERIFY(!groups->empty());
        groups->setKeyword(u"i"_qs); // matches friends' pinyin, but only groups are searched
        QTRY_VERIFY(groups->empty() || groups->results()->at(1)->kind == u"group"_qs);
        groups->setKeyword(u"产品"_qs);
        QTRY_VERIFY(!groups->empty());
        // Opening a chat is not finished when the call returns, so the route is looked at only
        // after this signal.
        QSignalSpy opened(groups, &LocalSearchController::opened);
        groups->open(1);
        QVERIFY(opened.wait());
        QCOMPARE(f->top(), u"/message/chat?id=group-1"_qs);

        // A number that names no type and a text that is no number both fall back to searching
        // everything, so an odd link still gives a usable page.
        QCOMPARE(localSearchTypeFromValue(u"9"_qs), LocalSearchType::all);
        QCOMPARE(localSearchTypeFromValue(u"abc"_qs), LocalSearchType::all);
    }

    // The remark: cleared and saved; leaving reports the change to the card, which reloads.
    void friendData()
    {
        auto* card = f->open<UserDetailController>(u"/contacts/detail?id="_qs + bob);
        card->load();
        QVERIFY(waitFor(card, &UserDetailController::loaded));
        QCOMPARE(card->displayName(), u"博哥"_qs);
        QVERIFY(card->showFriendData());
        // The card stays alive below the friend data page, as on screen.
        std::unique_ptr<QObject> cardHolder = std::move(f->holder);

        // The card pushes the page itself, so current() is used next: open() would push a second
        // one.
        card->openFriendData();
        auto* data = f->current<FriendDataController>();
        QVERIFY(data);
        data->load();
        QVERIFY(waitFor(data, &FriendDataController::loaded));
        QCOMPARE(data->nickname(), u"博哥"_qs);
        QCOMPARE(data->genderKey(), u"common.man"_qs);
        // Blanks alone are a valid remark to save: they are trimmed and sent as an empty nickname,
        // which clears the old one.
        data->saveRemark(u"   "_qs);
        QVERIFY(waitFor(data, &FriendDataController::saved));
        QCOMPARE(
            f->lastBody("/enterprise/friend/setNickname").value(u"nickname").toString(), QString());
        QVERIFY(data->changed());

        // Set up after the card's first load, so the signal it waits for can only be the reload.
        QSignalSpy reloaded(card, &UserDetailController::loaded);
        data->goBack();
        QVERIFY(reloaded.wait());
        // With the remark gone the card falls back from the remark to the user's own name.
        QCOMPARE(card->displayName(), u"王博"_qs);
    }

    // Joining: closed invitations refuse locally; open ones join, register the group and
    // open its chat.
    void joinGroup()
    {
        auto* closed = f->open<GroupJoinController>(u"/message/group/info?group_id=group-3"_qs);
        QVERIFY(closed);
        closed->load();
        QVERIFY(waitFor(closed, &GroupJoinController::loaded));
        QVERIFY(closed->hasInfo());
        // The refusal is decided from the loaded information: a toast appears and no join request
        // leaves the app.
        closed->act();
        QTRY_COMPARE(f->toasts.value(f->toasts.size() - 1), f->tr("group.closeJoin"));
        QCOMPARE(f->requests("/enterprise/group/joinGroup"), 0);
        f->router().pop();

        auto* open = f->open<GroupJoinController>(u"/message/group/info?group_id=group-2"_qs);
        open->load();
        QVERIFY(waitFor(open, &GroupJoinController::loaded));
        QVERIFY(!open->joined());
        // The title is the group's name followed by the number of members in brackets.
        QCOMPARE(open->title(), u"读书会 (1)"_qs);
        open->act();
        // The flag is up before the server answers, and it is what makes the second act() do
        // nothing; the count of one request below confirms it.
        QVERIFY(open->joining());
        open->act(); // a second tap while joining sends nothing
        QVERIFY(waitFor(open, &GroupJoinController::joinFinished));
        QCOMPARE(f->requests("/enterprise/group/joinGroup"), 1);
        QCOMPARE(f->lastBody("/enterprise/group/joinGroup").value(u"group_id").toString(),
            u"group-2"_qs);
        // Joining has to leave two local traces, a contact row and a conversation, so that the
        // group is found in the lists and its chat can open.
        QVERIFY(hasContact(*f->container, u"group-2"_qs));
        QVERIFY(vt::test::await(f->container->get<ConversationRepository>().find(u"group-2"_qs)));
        QTRY_VERIFY(f->requests("/common/pub/bindGroup") >= 1);
        QCOMPARE(f->top(), u"/message/chat?id=group-2"_qs);

        // Opened with a scanned description: shown at once, and a failing refresh keeps it.
        GroupJoinInfo given
            = GroupJoinInfo::fromJson(obj("{\"id\": \"group-99\", \"name\": \"Scan\"}"));
        // The description travels as the route's second argument, not in the address.
        f->router().push(u"/message/group/info?group_id=group-99"_qs, QVariant::fromValue(given));
        auto* scanned = f->current<GroupJoinController>();
        // There has been no load yet: the page has its content from the given description and
        // shows no loading state.
        QVERIFY(scanned->hasInfo() && !scanned->loading());
        const int toasts = f->toasts.size();
        scanned->load();
        // loaded is emitted after a failed refresh too, so the test can wait for the failure the
        // same way.
        QVERIFY(waitFor(scanned, &GroupJoinController::loaded));
        QVERIFY(scanned->hasInfo());
        QCOMPARE(scanned->title(), u"Scan"_qs);
        negativeCheckPause(50); // a toast would have been delivered by now
        QCOMPARE(f->toasts.size(), toasts);
    }
    // A group's name comes from whoever named it: the join page's title shows it as every
    // screen does, with the member count after it.
    void joinTitleTakesShownName()
    {
        // No member count is given here, so the title has to be the shown name alone, without
        // empty brackets.
        QJsonObject given { { u"id"_qs, u"group-98"_qs }, { u"name"_qs, hostileName() } };
        f->router().push(u"/message/group/info?group_id=group-98"_qs,
            QVariant::fromValue(GroupJoinInfo::fromJson(given)));
        auto* scanned = f->current<GroupJoinController>();
        QVERIFY(scanned && scanned->hasInfo());
        QCOMPARE(scanned->title(), hostileNameShown());
        given.insert(u"groupUserCount"_qs, 3);
        // The first page is taken off before the same address is pushed with the fuller
        // description: the title with " (3)" must come from the new controller.
        f->router().pop();
        f->router().push(u"/message/group/info?group_id=group-98"_qs,
            QVariant::fromValue(GroupJoinInfo::fromJson(given)));
        scanned = f->current<GroupJoinController>();
        QVERIFY(scanned && scanned->hasInfo());
        QCOMPARE(scanned->title(), hostileNameShown() + u" (3)"_qs);
    }
    // The desktop contacts pane's slot: the selected contact's card, embedded; deleting the
    // friend closes the pane through the frame.
    void contactPaneSlot()
    {
        vt::test::await(f->container->get<ContactRepository>().syncFromServer());
        // The pane does not go through a route: it looks up its page and the factory of its
        // controller by the slot's name, and this test calls that factory as the pane would.
        const HomePages::Entry* entry = f->container->get<HomePages>().find(u"contactDetail"_qs);
        QVERIFY(entry && entry->controller);
        QCOMPARE(entry->page.fileName(), u"UserDetailPage.qml"_qs);
        f->router().go(u"/"_qs);
        auto* home = f->current<HomeController>();
        QVERIFY(home);
        // Held by the test and not by the fixture's holder, which keeps the home controller. Both
        // have to live until the deletion is through, as the card reports to home.
        std::unique_ptr<QObject> built(
            entry->controller(QVariantMap { { u"userId"_qs, carol }, { u"embedded"_qs, true },
                { u"home"_qs, QVariant::fromValue(static_cast<QObject*>(home)) } }));
        auto* card = qobject_cast<UserDetailController*>(built.get());
        QVERIFY(card && card->embedded());
        card->load();
        QVERIFY(waitFor(card, &UserDetailController::loaded));
        QCOMPARE(card->displayName(), u"李卡洛"_qs);
        // An embedded card has no route of its own to pop, so it tells home which contact has
        // gone; the signal carries the id.
        QSignalSpy gone(home, &HomeController::contactGone);
        card->deleteFriend(false);
        QVERIFY(gone.wait());
        QCOMPARE(gone.first().first().toString(), carol);
        QCOMPARE(f->top(), u"/"_qs); // the embedded card pops nothing
    }

    // One contact card, one scale: chosen in the desktop contacts list (embedded beside it) and
    // opened by its route into the same pane, it shows at the same size.
    void contactCardOneScale()
    {
        QTest::failOnWarning(QRegularExpression(u"Vantorell/People/"_qs));
        vt::test::await(f->container->get<ContactRepository>().syncFromServer());
        // Set before the window is built, so that the app comes up in its desktop layout.
        f->container->get<DesktopFlags>().setFeatures(true);
        f->container->get<DesktopFlags>().setShell(true);
        f->router().go(u"/"_qs);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(1280));
        QTRY_VERIFY(w.settled() && f->current<HomeController>());
        f->current<HomeController>()->selectTab(1);
        // A click on carol's row in the list.
        const auto row = settledCentre([&w]() -> QQuickItem* {
            for (QQuickItem* title : visibleItems(w.window.contentItem(), u"rowTitle"_qs)) {
                if (title->property("text").toString() == u"李卡洛"_qs) {
                    return title;
                }
            }
            return nullptr;
        });
        QVERIFY(row);
        QTRY_VERIFY(w.settled());
        QTest::mouseClick(&w.window, Qt::LeftButton, {}, row->toPoint());
        QTRY_VERIFY(w.findOnPage(u"userDetailName"_qs)
            && w.findOnPage(u"userDetailName"_qs)->property("text").toString() == u"李卡洛"_qs);
        // Sets the two cases apart: chosen in the list, the card is part of the contacts tab, and
        // no routed pane is open.
        QVERIFY(!w.findOnPage(u"desktopPane"_qs));
        // The pixel size of the name's font and the avatar's width stand for the scale of the
        // whole card.
        const auto sizes = [&w] {
            QQuickItem* name = w.findOnPage(u"userDetailName"_qs);
            QQuickItem* avatar = w.findOnPage(u"userDetailAvatar"_qs);
            return QList<qreal> { qreal(name->property("font").value<QFont>().pixelSize()),
                avatar->width() };
        };
        // Kept as plain numbers, because the items they come from may be gone once the route
        // opens.
        const QList<qreal> embedded = sizes();
        w.screenshot(u"people-detail-embedded-1280"_qs);

        f->router().push(u"/contacts/detail?id="_qs + carol);
        QTRY_VERIFY(w.settled() && w.findOnPage(u"desktopPane"_qs));
        // The name has to lie inside the pane: the embedded card shows the same text, so the text
        // alone would not prove that the routed one is being measured.
        QTRY_VERIFY(w.findOnPage(u"userDetailName"_qs)
            && w.findOnPage(u"desktopPane"_qs)->isAncestorOf(w.findOnPage(u"userDetailName"_qs))
            && w.findOnPage(u"userDetailName"_qs)->property("text").toString() == u"李卡洛"_qs);
        QCOMPARE(sizes(), embedded);
    }

    // On a wide desktop window the profile's call row offers voice and video in the centred
    // sheet window (500 wide, at most 90 % of the window high); its cancel row starts nothing.
    void callChoiceIsTheSheetWindowOnTheDesktop()
    {
        f->container->get<DesktopFlags>().setFeatures(true);
        f->container->get<DesktopFlags>().setShell(true);
        f->router().go(u"/"_qs);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(1280));
        f->router().push(u"/contacts/detail?id="_qs + carol);
        QQuickItem* call = nullptr;
        // The assignment sits inside the polled condition, so the item is looked up again on each
        // round until it exists.
        QTRY_VERIFY(w.settled() && (call = w.findOnPage(u"userDetailWebrtc"_qs)));
        Dialogs& dialogs = f->container->get<Dialogs>();
        QSignalSpy opened(&dialogs, &Dialogs::popupOpened);
        const auto at = settledCentre([&] { return w.findOnPage(u"userDetailWebrtc"_qs); });
        QVERIFY(at);
        QTest::mouseClick(&w.window, Qt::LeftButton, {}, at->toPoint());
        QVERIFY(opened.count() == 1 || opened.wait(5000));
        QQuickItem* surface = nullptr;
        QTRY_VERIFY((surface = w.find(u"desktopSheetWindow"_qs)) && w.settled());
        QVERIFY(!w.find(u"appMenuRow0"_qs)); // no menu
        QCOMPARE(surface->width(), 500.0);
        QCOMPARE(surface->property("radius").toReal(), 10.0);
        // 90 % of the window's height, with half a pixel of room for rounding.
        QVERIFY(surface->height() <= w.window.height() * 0.9 + 0.5);
        const QRectF shown
            = surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height()));
        QStringList labels;
        for (int i = 0; i < 3; ++i) {
            QQuickItem* row = w.find(u"callChoice"_qs + QString::number(i));
            QVERIFY(row);
            // Only the top edge of each row, one pixel high and as wide as the row, has to lie
            // within the sheet.
            QVERIFY(shown.contains(row->mapRectToScene(QRectF(0, 0, row->width(), 1))));
            // The row's label is its first child.
            labels << row->childItems().value(0)->property("text").toString();
        }
        QCOMPARE(labels,
            (QStringList {
                f->tr("message.voiceCall"), f->tr("message.videoCall"), f->tr("user.cancel") }));
        // The rows count from 0, so 2 is the last one, cancel.
        const auto cancel = settledCentre([&] { return w.find(u"callChoice2"_qs); });
        QVERIFY(cancel);
        QTest::mouseClick(&w.window, Qt::LeftButton, {}, cancel->toPoint());
        QTRY_VERIFY(dialogs.currentPopup() == nullptr);
        QVERIFY(f->toasts.isEmpty());
    }

    // A received request answered on the page itself: its option asks the question in a
    // dialog whose buttons answer it (refuse or agree).
    void answerRequestOnScreen_data()
    {
        QTest::addColumn<bool>("agree");
        QTest::newRow("agree") << true;
        QTest::newRow("refuse") << false;
    }
    void answerRequestOnScreen()
    {
        QFETCH(bool, agree);
        QTest::failOnWarning(QRegularExpression(u"bound component|Component is not ready"_qs));
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(1280));
        f->router().push(u"/contacts/friend"_qs);
        QTRY_VERIFY(w.findOnPage(u"newFriendsList"_qs));
        // The controller the page itself is using, unlike those built by f->open: what the clicks
        // do shows in it.
        auto* c = w.controllerOf<NewFriendsController>(w.findOnPage(u"newFriendsList"_qs));
        QVERIFY(c);
        QTRY_COMPARE(c->rows()->rowCount(), 1);
        // Copied before the answer, as the row may be replaced when the list loads again.
        const QString requestId = c->rows()->at(0)->requestId;
        const auto option
            = settledCentre([&] { return w.findOnPage(u"applyOption_"_qs + requestId); });
        QVERIFY(option);
        QTRY_VERIFY(w.settled());
        QTest::mouseClick(&w.window, Qt::LeftButton, {}, option->toPoint());
        // The dialog's buttons are numbered from the left out of the question's options: 0
        // refuses, 1 agrees.
        const QString answer = agree ? u"zavixDialogAction1"_qs : u"zavixDialogAction0"_qs;
        const auto button = settledCentre([&] { return w.find(answer); });
        QVERIFY(button);
        // Set up before the click, so an answer that comes quickly is not missed.
        QSignalSpy responded(c, &NewFriendsController::responded);
        QTest::mouseClick(&w.window, Qt::LeftButton, {}, button->toPoint());
        QVERIFY(responded.wait());
        QCOMPARE(f->requests("/enterprise/friend/update"), 1);
        const QJsonObject body = f->lastBody("/enterprise/friend/update");
        QCOMPARE(body.value(u"friend_id").toInteger(), requestId.toLongLong());
        // A refusal goes out through the same request with status false, as a JSON boolean and not
        // as a number.
        QCOMPARE(body.value(u"status"), QJsonValue(agree));
        QTRY_VERIFY(f->container->get<Dialogs>().currentPopup() == nullptr);
    }

    // "view" on a search result opens the profile once (back leaves it); when the other side
    // agrees to the request sent from that profile, the open profile follows.
    void viewFromSearchOnScreen()
    {
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(1280));
        f->router().push(u"/contacts/search"_qs);
        QTRY_VERIFY(w.findOnPage(u"userSearchField"_qs));
        auto* search = w.controllerOf<UserSearchController>(w.findOnPage(u"userSearchField"_qs));
        QVERIFY(search);
        search->setKeyword(u"fern"_qs);
        search->search();
        QTRY_COMPARE(search->results()->rowCount(), 1);
        const int depth = f->router().depth();
        const auto view = settledCentre([&] { return w.findOnPage(u"userSearchAction"_qs); });
        QVERIFY(view);
        QTRY_VERIFY(w.settled());
        QTest::mouseClick(&w.window, Qt::LeftButton, {}, view->toPoint());
        QTRY_VERIFY(w.findOnPage(u"userDetailAdd"_qs));
        // One click, one page: a profile opened twice would make this depth + 2, and going back
        // would land on the profile again.
        QCOMPARE(f->router().depth(), depth + 1);
        QCOMPARE(f->top(), u"/contacts/detail?id="_qs + fern);

        const auto add = settledCentre([&] { return w.findOnPage(u"userDetailAdd"_qs); });
        QVERIFY(add);
        QTRY_VERIFY(w.settled());
        QTest::mouseClick(&w.window, Qt::LeftButton, {}, add->toPoint());
        QTRY_VERIFY(w.find(u"textPromptField"_qs));
        // The text is set on the field directly; the button then has to pass on what the field
        // holds.
        w.find(u"textPromptField"_qs)->setProperty("text", u"hi, alice here"_qs);
        const auto ok = settledCentre([&] { return w.find(u"zavixDialogAction1"_qs); });
        QVERIFY(ok);
        QTest::mouseClick(&w.window, Qt::LeftButton, {}, ok->toPoint());
        QTRY_COMPARE(f->requests("/enterprise/friend/add"), 1);
        QCOMPARE(f->lastBody("/enterprise/friend/add").value(u"remark").toString(),
            u"hi, alice here"_qs);

        QVERIFY(f->demo.answerRequestAs(u"fern"_qs, u"alice"_qs, true));
        // The open profile is neither reloaded nor opened again by the test: "add" has to give way
        // to "send" by itself once the agreement comes in.
        QTRY_VERIFY_WITH_TIMEOUT(w.findOnPage(u"userDetailSend"_qs), 10000);
        QVERIFY(!w.findOnPage(u"userDetailAdd"_qs));
        // The same page has changed in place; a single pop leads back to the search.
        QCOMPARE(f->router().depth(), depth + 1);
        f->router().pop();
        QTRY_VERIFY(w.findOnPage(u"userSearchField"_qs));
    }

    // The pages themselves, framed on a wide window and alone on a narrow one: each shows
    // what its controller holds, and the desktop contacts pane shows the selected card.
    void pagesOnScreen_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1280;
        QTest::newRow("narrow") << 420;
    }
    void pagesOnScreen()
    {
        QFETCH(int, width);
        QTest::failOnWarning(QRegularExpression(u"Vantorell/People/"_qs));
        vt::test::await(f->container->get<ContactRepository>().syncFromServer());
        // Both desktop flags are on for the narrow row as well, so it is the width alone that
        // decides between the framed and the single page.
        f->container->get<DesktopFlags>().setFeatures(true);
        f->container->get<DesktopFlags>().setShell(true);
        f->router().go(u"/"_qs);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(width));
        const QString suffix = u"-"_qs + QString::number(width);

        f->router().push(u"/contacts/detail?id="_qs + bob);
        QTRY_VERIFY(w.findOnPage(u"userDetailName"_qs)
            && w.findOnPage(u"userDetailName"_qs)->property("text").toString() == u"博哥"_qs);
        QVERIFY(w.findOnPage(u"userDetailSend"_qs));
        QVERIFY(w.findOnPage(u"userDetailFriendData"_qs));
        QVERIFY(!w.findOnPage(u"userDetailAdd"_qs));
        w.screenshot(u"people-detail"_qs + suffix);

        // The pages are pushed on top of one another without a pop. The card below belongs to a
        // friend and has a send button, so the check that none is found also shows that the lookup
        // sees only the top page.
        f->router().push(u"/contacts/detail?id="_qs + fern);
        QTRY_VERIFY(w.findOnPage(u"userDetailAdd"_qs));
        QVERIFY(!w.findOnPage(u"userDetailSend"_qs));
        w.screenshot(u"people-detail-stranger"_qs + suffix);

        f->router().push(u"/contacts/detail/friend?id="_qs + bob);
        QTRY_VERIFY(w.findOnPage(u"friendDataRemark"_qs));
        w.screenshot(u"people-friend-data"_qs + suffix);

        f->router().push(u"/contacts/friend"_qs);
        QTRY_VERIFY(w.findOnPage(u"applyOption_1"_qs) || w.findOnPage(u"newFriendsList"_qs));
        QTRY_VERIFY(w.findOnPage(u"newFriendsTab0"_qs));
        w.screenshot(u"people-new-friends"_qs + suffix);

        f->router().push(u"/contacts/search"_qs);
        QTRY_VERIFY(w.findOnPage(u"userSearchField"_qs));
        auto* search = w.controllerOf<UserSearchController>(w.findOnPage(u"userSearchField"_qs));
        QVERIFY(search);
        search->setKeyword(u"e"_qs);
        search->search();
        QTRY_VERIFY(search->results()->rowCount() > 0);
        w.screenshot(u"people-user-search"_qs + suffix);

        f->router().push(u"/index/search?type=1"_qs);
        QTRY_VERIFY(w.findOnPage(u"localSearchField"_qs));
        auto* local = w.controllerOf<LocalSearchController>(w.findOnPage(u"localSearchField"_qs));
        QVERIFY(local);
        local->setKeyword(u"o"_qs);
        QTRY_VERIFY(!local->empty());
        w.screenshot(u"people-local-search"_qs + suffix);

        f->router().push(u"/message/group/info?group_id=group-2"_qs);
        // The title item exists before the group's information has arrived, so its text is waited
        // for too; otherwise the screenshot could show an empty page.
        QTRY_VERIFY(w.findOnPage(u"groupJoinTitle"_qs)
            && !w.findOnPage(u"groupJoinTitle"_qs)->property("text").toString().isEmpty());
        QVERIFY(w.findOnPage(u"groupJoinButton"_qs));
        w.screenshot(u"people-group-join"_qs + suffix);
    }
};

VT_TEST_MAIN(TestPeople)
#include "test_people.moc"
