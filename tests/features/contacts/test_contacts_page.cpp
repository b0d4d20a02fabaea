// The contact book and the group list on the engine as the app builds it, against the
// loopback demo backend: what the pages show, what they ask of the server, where taps go.
#include "app_fixture.h"
#include "screen_window.h"
#include "test_main.h"

#include "core/i18n/app_i18n.h"
#include "core/router/app_router.h"
#include "data/repo/contact_repository.h"
#include "data/store/session_store.h"
#include "domain/contacts/contact_lists.h"
#include "features/contacts/contact_book_model.h"
#include "features/contacts/contacts_controller.h"
#include "features/contacts/group_list_controller.h"
#include "features/home/home_tab_index.h"
#include "waits.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

#include <type_traits>

using namespace vt;
using namespace vt::test;

namespace {

// These paths serve two ends: scripting what the backend answers and counting what the app asked.
// They must match the app's own request paths exactly, or a scripted reply goes unused and the
// waits on a request time out.
const QString kFriends = QStringLiteral("/enterprise/im/getFriendList");
const QString kGroups = QStringLiteral("/enterprise/im/getGroupList");
const QString kApplies = QStringLiteral("/enterprise/friend/index");
constexpr int kContactsTab = 1;

// One friend row as the server sends it. The tests use it in scripted replies and also feed it
// straight to the repository, so both ways in see the same shape. A name_py such as "boge" is what
// files 博哥 under B; left empty, the row has just its display name to go by.
QJsonObject friendJson(const QString& id, const QString& name, const QString& namePy = {})
{
    return { { "user_id", id }, { "displayName", name }, { "name_py", namePy }, { "is_group", 0 } };
}

// The role and the owner id are separate arguments so that a test can make them disagree: role 3
// with the signed-in user as owner is the case the created tab has to get right.
QJsonObject groupJson(const QString& id, const QString& name, int role, const QString& owner)
{
    return { { "group_id", id }, { "name", name }, { "is_group", 1 }, { "role", role },
        { "owner_id", owner } };
}

// The first visible item of that name under `under`, breadth first.
QQuickItem* findNamed(QQuickItem* under, const QString& name)
{
    // A hidden item is dropped together with its subtree, which loses nothing, since a QQuickItem
    // counts as visible only while its parents are too. A null or hidden start gives null, and the
    // start itself is not a match. So a null result means "not on screen", whether the item is
    // absent or merely hidden.
    QList<QQuickItem*> queue { under };
    while (!queue.isEmpty()) {
        QQuickItem* item = queue.takeFirst();
        if (!item || !item->isVisible()) {
            continue;
        }
        if (item != under && item->objectName() == name) {
            return item;
        }
        queue << item->childItems();
    }
    return nullptr;
}

// Entries, letter headers and friends all come back in model order, so an index in this list is
// also a model row and can be handed to activate() as it is.
QStringList keysOf(const ContactBookModel& model)
{
    QStringList keys;
    for (int i = 0; i < model.rowCount(); ++i) {
        keys << model.rowAt(i).key;
    }
    return keys;
}

} // namespace

// Drives the whole app with a window, a router and a stored session against a demo backend made
// anew for each test. A test scripts the replies, starts an AppFixture, goes to the contacts tab
// and then reads the page's controller, its model and the items on screen. Replies meant for the
// first sync have to be set before the page opens. The helpers use the QtTest macros, which on
// failure leave just the helper, so the tests check the returned page themselves before using it.
class TestContactsPage : public QObject {
    Q_OBJECT
private:
    // Must outlive the app that talks to it: every AppFixture is a local of its test and is gone
    // by the time cleanup() resets this.
    std::unique_ptr<DemoBackend> m_demo;

    [[nodiscard]] LoopbackBackend& backend() const { return m_demo->loopback(); }

    // Signed in as alice with the catch-up done, on the contacts tab.
    void startOnContacts(AppFixture& app, QSize size, const QString& account = u"alice"_qs)
    {
        // The session goes into the store before the start, so the app comes up signed in. The
        // group list request then shows that the startup sync is under way, and the tab is opened
        // after that.
        app.storeSession(account);
        app.start(size);
        QTRY_VERIFY(!backend().requestsTo(kGroups).isEmpty());
        openContactsTab(app);
    }

    // Waits until the router view has finished its transition (it takes no input before).
    void settle(AppFixture& app)
    {
        // The busy flag sits on the router view, which is reached through the root item's
        // routerView property. A click sent while it is set would be lost, and the test would then
        // wait for a page that does not come.
        QQuickItem* rootApp = app.engine->rootItem()->findChild<QQuickItem*>(u"rootApp"_qs);
        QVERIFY(rootApp);
        QTRY_VERIFY(
            !rootApp->property("routerView").value<QQuickItem*>()->property("busy").toBool());
    }

    // The rail's contacts item on a wide window, the tab bar's on a narrow one.
    void openContactsTab(AppFixture& app)
    {
        settle(app);
        QQuickItem* rail = nullptr;
        // The assignment inside the condition is repeated on every poll, so rail holds the latest
        // find. A 1280 wide window waits until the rail item is there; at 420 the width test ends
        // the wait at once, rail stays null and the tab is set through HomeTabIndex instead.
        QTRY_VERIFY((rail = findNamed(app.engine->rootItem(), u"railItem_contacts"_qs))
            || app.window->width() < 900);
        if (rail) {
            click(app, rail, QPointF(rail->width() / 2, rail->height() / 2));
        } else {
            app.get<HomeTabIndex>().set(kContactsTab);
        }
    }

    // The contacts page on screen and its controller.
    ContactsController* contactsPage(AppFixture& app, QQuickItem** page = nullptr)
    {
        QQuickItem* list = nullptr;
        // The wait macro leaves its function with a plain return, which does not fit a function
        // that returns a pointer. Inside the void lambda a timeout marks the test as failed and
        // leaves list null, and the caller gets a null page.
        [&] { QTRY_VERIFY((list = findNamed(app.engine->rootItem(), u"contactList"_qs))); }();
        if (!list) {
            return nullptr;
        }
        QQuickItem* p = list->parentItem();
        if (page) {
            *page = p;
        }
        // The controller is read from the list's parent item, so the page has to keep the list as
        // its direct child. The cast gives null if the property holds another type. The pointer
        // belongs to the running app and must not be kept past it.
        return qobject_cast<ContactsController*>(p->property("controller").value<QObject*>());
    }

    // The point is in the item's own coordinates and is mapped to the window, so the press goes
    // through normal event delivery and anything lying on top would take it. The item must not be
    // null.
    void click(AppFixture& app, QQuickItem* item, QPointF at)
    {
        QTest::mouseClick(app.window.get(), Qt::LeftButton, {}, item->mapToScene(at).toPoint());
    }

private Q_SLOTS:
    void init()
    {
        m_demo = std::make_unique<DemoBackend>();
        QVERIFY(m_demo->start());
        QVERIFY(m_demo->loadDefaultSeed());
    }
    void cleanup() { m_demo.reset(); }

    // A page syncs once when it first shows: 3 friends from the server where the table held
    // 5 removes the 2 missing ones and leaves the groups alone.
    void syncKeepsTheServersFriends()
    {
        AppFixture app(*m_demo);
        app.storeSession(QStringLiteral("alice"));
        app.start(QSize(1280, 800));
        QTRY_VERIFY(!backend().requestsTo(kGroups).isEmpty());
        ContactRepository& repo = app.get<ContactRepository>();
        ContactLists& lists = app.get<ContactLists>();
        QTRY_COMPARE(lists.friends().count(), 2);
        QTRY_COMPARE(lists.groups().count(), 1);
        // Three ids the table lacks, so 2 + 3 = 5 friends. The server's list below holds 10002,
        // 10003 and 10004, which leaves 20001 and 20002 to be removed, while 10004 stays and
        // changes its name from "Temp 10004" to "Dave Zhao".
        for (const QString& id : { u"20001"_qs, u"20002"_qs, u"10004"_qs }) {
            vt::test::await(repo.upsertFromServer(friendJson(id, u"Temp "_qs + id)));
        }
        QTRY_COMPARE(lists.friends().count(), 5);
        // Later than those writes: rows written after a request left would be kept.
        app.clock->setNow(app.clock->nowMs() + 1000);

        backend().setReply(kFriends,
            ScriptedReply::envelope(0,
                QJsonArray { friendJson(u"10002"_qs, u"博哥"_qs, u"boge"_qs),
                    friendJson(u"10003"_qs, u"李卡洛"_qs, u"likaluo"_qs),
                    friendJson(u"10004"_qs, u"Dave Zhao"_qs, u"davezhao"_qs) }));
        // Startup may have asked for friends already, so the test counts from here and expects
        // exactly one more request.
        const qsizetype asked = backend().requestsTo(kFriends).size();
        openContactsTab(app);
        ContactsController* page = contactsPage(app);
        QVERIFY(page);
        // Checks the model's signals and indexes while the sync adds and removes rows, and fails
        // the test on a breach. It is declared after the app, so it is destroyed before the model
        // it watches.
        QAbstractItemModelTester tester(page->model());
        QTRY_COMPARE(page->friendCount(), 3);
        QCOMPARE(backend().requestsTo(kFriends).size(), asked + 1);
        QCOMPARE(lists.groups().count(), 1);
        // The two fixed entries come first, then each letter followed by its friends. The server
        // sent 10002, 10003, 10004; the pinyin boge, likaluo and davezhao turn that into B, D, L.
        // A D header here also shows that 10004 lost its "Temp" name, which would have gone under
        // T.
        QCOMPARE(keysOf(*page->model()),
            QStringList({ u"newFriends"_qs, u"groups"_qs, u"B"_qs, u"10002"_qs, u"D"_qs,
                u"10004"_qs, u"L"_qs, u"10003"_qs }));
        QCOMPARE(page->letters(), QStringList({ u"B"_qs, u"D"_qs, u"L"_qs }));
        QQuickItem* count = nullptr;
        QTRY_VERIFY((count = findNamed(app.engine->rootItem(), u"friendCount"_qs)));
        QCOMPARE(count->property("text").toString(),
            u"3 "_qs + app.get<AppI18n>().t(u"friend.contactNum"_qs));

        // One sync per page: none follows while it stays, and the page stays while another
        // tab shows, so choosing the tab again finds it as it was.
        negativeCheckPause(200); // a second sync would have gone out by now
        QCOMPARE(backend().requestsTo(kFriends).size(), asked + 1);
        // A QPointer turns null when its item is destroyed. Once the tab has changed, findNamed()
        // returning null together with a live pointer proves that the page is hidden and not torn
        // down.
        QPointer<QQuickItem> list = findNamed(app.engine->rootItem(), u"contactList"_qs);
        QQuickItem* messages = findNamed(app.engine->rootItem(), u"railItem_message"_qs);
        click(app, messages, QPointF(messages->width() / 2, messages->height() / 2));
        QTRY_VERIFY(!findNamed(app.engine->rootItem(), u"contactList"_qs));
        QVERIFY(list);
        openContactsTab(app);
        QTRY_VERIFY(findNamed(app.engine->rootItem(), u"contactList"_qs));
        QCOMPARE(findNamed(app.engine->rootItem(), u"contactList"_qs), list.data());
        QCOMPARE(contactsPage(app), page);
        QCOMPARE(backend().requestsTo(kFriends).size(), asked + 1);
    }

    // The letter bar brings a header to the top, and the same letter works again after the
    // list scrolled away.
    void letterBarJumpsToTheHeader()
    {
        QJsonArray friends;
        // 26 letters with 4 friends each make 104 rows, far more than the window shows, so a jump
        // has somewhere to go. The ids run in tens per letter, A from 30650 and Z up to 30903, so
        // no two friends share one.
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            for (int i = 0; i < 4; ++i) {
                const QString name
                    = QString(QChar::fromLatin1(letter)) + u"name "_qs + QString::number(i);
                friends.append(
                    friendJson(QString::number(30000 + letter * 10 + i), name, name.toLower()));
            }
        }
        backend().setReply(kFriends, ScriptedReply::envelope(0, friends));
        AppFixture app(*m_demo);
        startOnContacts(app, QSize(420, 800));
        QQuickItem* pageItem = nullptr;
        ContactsController* page = contactsPage(app, &pageItem);
        QVERIFY(page);
        QTRY_COMPARE(page->friendCount(), 104);
        auto* list = findNamed(pageItem, u"contactList"_qs);
        QQuickItem* area = nullptr;
        QTRY_VERIFY((area = findNamed(pageItem, u"indexBarArea"_qs)));
        const QStringList cells = { u"↑"_qs };
        // The bar has one cell more than there are letters, for the arrow at its top: 26 + 1 = 27.
        // The taps below divide the bar's height by this number.
        const int n = int(page->letters().size()) + 1;
        QCOMPARE(n, 27);
        // The bar stands beside the rows, not over them.
        QTRY_VERIFY(area->mapRectToScene(area->boundingRect()).left()
            >= list->mapRectToScene(list->boundingRect()).right() - 0.5);

        const auto headerAtTop = [&](const QString& letter) {
            const int row = page->rowOfLetter(letter);
            int top = -1;
            // Asks the list which row lies one pixel below the top edge of what is scrolled into
            // view. The y is in content coordinates, hence contentY, and -1 means no row is there.
            // ListView has no public C++ class, so the call goes through the meta-object.
            QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, top), Q_ARG(qreal, 10),
                Q_ARG(qreal, list->property("contentY").toReal() + 1));
            return top == row;
        };
        const auto tapLetter = [&](const QString& letter) {
            // The arrow shifts the letters down by one cell. B has index 1 and so cell 2, and the
            // tap lands at 2.5/27 of the height, the middle of that cell.
            const int cell = int(page->letters().indexOf(letter)) + 1;
            click(app, area, QPointF(area->width() / 2, (cell + 0.5) * area->height() / n));
        };

        tapLetter(u"B"_qs);
        QTRY_VERIFY(headerAtTop(u"B"_qs));
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        // Makes sure the list really left B before the second tap; otherwise the check after it
        // would pass without a jump.
        QTRY_VERIFY(!headerAtTop(u"B"_qs));
        tapLetter(u"B"_qs);
        QTRY_VERIFY(headerAtTop(u"B"_qs));
        tapLetter(u"M"_qs);
        QTRY_VERIFY(headerAtTop(u"M"_qs));
    }

    // Seven waiting requests show 7 on the entry; outside friends-only mode there is no entry.
    // Without friends: the empty picture and no letter bar.
    void pendingBadgeAndRunMode()
    {
        QJsonArray rows;
        // Nine requests, of which the first seven have status 2 and the last two status 1. A badge
        // of 7 therefore shows that waiting requests are counted, not rows.
        for (int i = 0; i < 9; ++i) {
            rows.append(QJsonObject { { "id", i + 1 }, { "status", i < 7 ? 2 : 1 } });
        }
        backend().setReply(kApplies, ScriptedReply::page(rows, rows.size()));
        AppFixture app(*m_demo);
        startOnContacts(app, QSize(420, 800), u"dave"_qs);
        QQuickItem* pageItem = nullptr;
        ContactsController* page = contactsPage(app, &pageItem);
        QVERIFY(page);
        QTRY_COMPARE(page->pendingBadge(), u"7"_qs);
        QTRY_VERIFY(findNamed(pageItem, u"contactsEmpty"_qs));
        QVERIFY(!findNamed(pageItem, u"contactIndexBar"_qs));
        QVERIFY(!findNamed(pageItem, u"friendCount"_qs));
        QQuickItem* badge = nullptr;
        QTRY_VERIFY((badge = findNamed(pageItem, u"pendingBadge"_qs)));
        QCOMPARE(page->model()->rowAt(0).key, u"newFriends"_qs);
        // The row's title stops short of the badge beside it.
        QQuickItem* title = findNamed(badge->parentItem(), u"rowTitle"_qs);
        QVERIFY(title);
        // A title that is not laid out yet has width 0 and would pass the comparison on its own,
        // so a real width is required first.
        QTRY_VERIFY(title->width() > 0 && title->x() + title->width() <= badge->x());

        SessionStore& session = app.get<SessionStore>();
        // Works on a copy of the current config and changes the run mode alone, so the rest of the
        // session stays as it was. The page has to follow while it is open: the first row turns
        // from newFriends to groups.
        GlobalConfig config = session.state().config;
        config.sysInfo.runMode = 1;
        session.applyConfig(config);
        QTRY_COMPARE(page->model()->rowAt(0).key, u"groups"_qs);
        QTRY_VERIFY(!findNamed(pageItem, u"pendingBadge"_qs));

        // Both sides of the limit: zero gives no text, 99 is still written out and 100 becomes
        // "99+".
        QCOMPARE(ContactsController::badgeText(0), QString());
        QCOMPARE(ContactsController::badgeText(99), u"99"_qs);
        QCOMPARE(ContactsController::badgeText(100), u"99+"_qs);
    }

    // On the desktop a friend opens beside the list; on the phone, the detail route.
    void choosingAFriend()
    {
        {
            AppFixture app(*m_demo);
            startOnContacts(app, QSize(1280, 800));
            QQuickItem* pageItem = nullptr;
            ContactsController* page = contactsPage(app, &pageItem);
            QVERIFY(page);
            QTRY_COMPARE(page->friendCount(), 2);
            const int row = int(keysOf(*page->model()).indexOf(u"10002"_qs));
            // The list's one tap handler finds the row under the pointer; a letter header
            // takes no tap.
            const auto rowOf = [&](const QString& key) -> QQuickItem* {
                // Rows are told apart by their kind and key properties, not by object name, so
                // findNamed() cannot pick one out. The search covers visible items under the list,
                // and a row without a delegate on screen gives null.
                QList<QQuickItem*> queue { findNamed(pageItem, u"contactList"_qs) };
                while (!queue.isEmpty()) {
                    QQuickItem* item = queue.takeFirst();
                    if (item && item->isVisible()) {
                        if (item->property("kind").isValid()
                            && item->property("key").toString() == key) {
                            return item;
                        }
                        queue << item->childItems();
                    }
                }
                return nullptr;
            };
            QTRY_VERIFY(rowOf(u"10002"_qs));
            // The friend's name shows: drawn over the row's background, not hidden under it.
            QTRY_VERIFY(showsInk(*app.window, findNamed(rowOf(u"10002"_qs), u"rowTitle"_qs)));
            QQuickItem* header = nullptr;
            // Takes the first header that has an item on screen; a header whose row is not found
            // is passed over for the next one.
            for (int i = 0; i < page->model()->rowCount() && !header; ++i) {
                if (page->model()->rowAt(i).kind == ContactBookModel::Header) {
                    header = rowOf(page->model()->rowAt(i).key);
                }
            }
            QVERIFY(header);
            click(app, header, QPointF(header->width() / 2, header->height() / 2));
            // The header has to be tapped before the friend: once a friend is selected, an empty
            // selection could no longer show that the header ignored the tap.
            QVERIFY(page->selectedContactId().isEmpty());
            QQuickItem* friendRow = rowOf(u"10002"_qs);
            click(app, friendRow, QPointF(friendRow->width() / 2, friendRow->height() / 2));
            QQuickItem* title = nullptr;
            QTRY_VERIFY((title = findNamed(app.engine->rootItem(), u"userDetailName"_qs)));
            QCOMPARE(title->property("text").toString(), u"博哥"_qs);
            QTRY_COMPARE(page->selectedContactId(), u"10002"_qs);
            QVERIFY(page->model()
                        ->data(page->model()->index(row), ContactBookModel::HighlightedRole)
                        .toBool());
            // The wide layout shows the detail in its own pane and pushes no route, in contrast to
            // the phone case below, where the location changes.
            QCOMPARE(app.get<AppRouter>().location(), u"/"_qs);
        }
        {
            AppFixture app(*m_demo);
            startOnContacts(app, QSize(420, 800));
            ContactsController* page = contactsPage(app);
            QVERIFY(page);
            QTRY_COMPARE(page->friendCount(), 2);
            page->activate(int(keysOf(*page->model()).indexOf(u"10003"_qs)));
            QTRY_COMPARE(app.get<AppRouter>().location(), u"/contacts/detail?id=10003"_qs);
        }
    }

    // The lists make their heads and feet outside the pages, which bind their state onto
    // them: the spinner stands while a pulled sync is out and folds when it ends; the group
    // list with no row shows its empty state, gone with the rows.
    void listHeadsAndFeet()
    {
        AppFixture app(*m_demo);
        startOnContacts(app, QSize(420, 800));
        ContactsController* contacts = contactsPage(app);
        QVERIFY(contacts);
        QTRY_COMPARE(contacts->friendCount(), 2);
        // The page's first sync must be over before the head is watched, or its own turn of the
        // flag would be recorded along with the pulled one.
        QTRY_VERIFY(!contacts->refreshing());
        QQuickItem* contactList = findNamed(app.engine->rootItem(), u"contactList"_qs);
        QVERIFY(contactList);
        auto* contactHead = contactList->property("headerItem").value<QQuickItem*>();
        QVERIFY(contactHead);
        QCOMPARE(contactHead->height(), 0.0);
        QVERIFY(!contactHead->isVisible());

        // The head as it stands each time a page's refreshing flag turns.
        using Heads = QList<QPair<bool, qreal>>;
        // Records the flag and the head's height at the moment of the signal, because a polled
        // check could miss a spinner that stands just briefly. By then the page's binding has
        // already set the height, which is what the expected pairs rely on. Taking the page as
        // auto lets one lambda serve both controllers, and the head as context object ends the
        // connection with it.
        const auto watchHead = [](auto* page, QQuickItem* head, Heads& seen) {
            using Page = std::remove_pointer_t<decltype(page)>;
            QObject::connect(page, &Page::refreshingChanged, head, [page, head, &seen] {
                seen.append({ page->refreshing(), head->height() });
            });
        };
        Heads contactHeads;
        watchHead(contacts, contactHead, contactHeads);
        contacts->refresh();
        QTRY_COMPARE(contactHeads.size(), 2);
        // One pull gives exactly two turns: 48 high when the sync starts and 0 when it ends.
        QCOMPARE(contactHeads, Heads({ { true, 48.0 }, { false, 0.0 } }));

        app.get<AppRouter>().push(u"/contacts/group"_qs);
        QQuickItem* groupList = nullptr;
        QTRY_VERIFY((groupList = findNamed(app.engine->rootItem(), u"groupList"_qs)));
        settle(app);
        auto* groups = qobject_cast<GroupListController*>(
            groupList->parentItem()->property("controller").value<QObject*>());
        QVERIFY(groups);
        QTRY_VERIFY(groups->model()->rowCount() > 0);
        QTRY_VERIFY(!groups->refreshing());
        QVERIFY(!findNamed(groupList, u"groupsEmpty"_qs));
        groups->setSearching(true);
        groups->applyKeyword(u"no such group"_qs);
        // Compared without waiting, since the keyword filters the rows within the call. The empty
        // state on screen may come a little later and is waited for.
        QCOMPARE(groups->model()->rowCount(), 0);
        QTRY_VERIFY(findNamed(groupList, u"groupsEmpty"_qs));
        groups->setSearching(false);
        QTRY_VERIFY(!findNamed(groupList, u"groupsEmpty"_qs));

        auto* groupHead = groupList->property("headerItem").value<QQuickItem*>();
        QVERIFY(groupHead);
        Heads groupHeads;
        watchHead(groups, groupHead, groupHeads);
        groups->refresh();
        QTRY_COMPARE(groupHeads.size(), 2);
        QCOMPARE(groupHeads, Heads({ { true, 48.0 }, { false, 0.0 } }));
    }

    // Created goes by the owner id; a keyword searches every tab; closing the search goes
    // back to all. A tap opens the group's chat.
    void groupListTabsAndSearch()
    {
        // Set up so that role and owner disagree: group-1 has role 3 but belongs to the signed-in
        // user 10001, and group-4 has role 1 but belongs to someone else. Created by owner id
        // gives group-1 alone. The names arrive unsorted, and the page is expected to put Alpha
        // before Beta.
        backend().setReply(kGroups,
            ScriptedReply::envelope(0,
                QJsonArray { groupJson(u"group-1"_qs, u"Beta"_qs, 3, u"10001"_qs),
                    groupJson(u"group-2"_qs, u"Alpha"_qs, 2, u"10002"_qs),
                    groupJson(u"group-3"_qs, u"Gamma"_qs, 3, u"10003"_qs),
                    groupJson(u"group-4"_qs, u"产品小组"_qs, 1, u"10003"_qs) }));
        AppFixture app(*m_demo);
        startOnContacts(app, QSize(420, 800));
        app.get<AppRouter>().push(u"/contacts/group"_qs);
        QQuickItem* list = nullptr;
        QTRY_VERIFY((list = findNamed(app.engine->rootItem(), u"groupList"_qs)));
        settle(app);
        auto* page = qobject_cast<GroupListController*>(
            list->parentItem()->property("controller").value<QObject*>());
        QVERIFY(page);
        GroupRowsModel& rows = *page->model();
        QAbstractItemModelTester tester(&rows);
        // Reads the model afresh on each call, so the waiting comparisons see rows that change
        // between polls.
        const auto ids = [&rows] {
            QStringList out;
            for (const Contact& c : rows.groups()) {
                out << c.id();
            }
            return out;
        };
        QTRY_COMPARE(
            ids(), QStringList({ u"group-2"_qs, u"group-1"_qs, u"group-3"_qs, u"group-4"_qs }));

        // The created tab by a tap: the stored role says member, the owner id says mine.
        QQuickItem* createdTab = findNamed(app.engine->rootItem(), u"groupTab1"_qs);
        QVERIFY(createdTab);
        click(app, createdTab, QPointF(createdTab->width() / 2, createdTab->height() / 2));
        QTRY_COMPARE(page->tab(), 1);
        QCOMPARE(ids(), QStringList({ u"group-1"_qs }));
        page->setTab(2);
        QCOMPARE(ids(), QStringList({ u"group-2"_qs }));

        page->setSearching(true);
        page->applyKeyword(u" a "_qs);
        // The blanks around the keyword are trimmed and case is ignored: Alpha, Beta and Gamma
        // contain an "a". Tab 2 is still chosen and would by itself show group-2 alone, so three
        // hits prove that the search goes across the tabs.
        QCOMPARE(ids(), QStringList({ u"group-2"_qs, u"group-1"_qs, u"group-3"_qs }));
        page->setSearching(false);
        QCOMPARE(page->tab(), 0);
        QCOMPARE(page->keyword(), QString());
        QCOMPARE(ids().size(), 4);

        // A pull syncs again; a failing friend list still lets the groups through.
        backend().setReply(kFriends, ScriptedReply { 500, "down", "text/plain" });
        // Compared with the stored rows, groups 2, 3 and 4 are missing and have to go, and group-5
        // is new. Seeing exactly groups 1 and 5 shows that the group half of the sync finished
        // although the friend request got a 500.
        backend().setReply(kGroups,
            ScriptedReply::envelope(0,
                QJsonArray { groupJson(u"group-1"_qs, u"Beta"_qs, 3, u"10001"_qs),
                    groupJson(u"group-5"_qs, u"Delta"_qs, 3, u"10002"_qs) }));
        app.clock->setNow(app.clock->nowMs() + 1000); // later than the stored rows
        page->refresh();
        QTRY_COMPARE(ids(), QStringList({ u"group-1"_qs, u"group-5"_qs }));

        // The argument is a row among the groups shown now; row 0 is group-1 after the sync above.
        page->open(0);
        QTRY_COMPARE(app.get<AppRouter>().location(), u"/message/chat?id=group-1"_qs);
    }

    // Pictures for looking at the pages (VT_SCREENSHOT_DIR; languages in VT_SCREENSHOT_LANGS).
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("VT_SCREENSHOT_DIR");
        if (dir.isEmpty()) {
            QSKIP("VT_SCREENSHOT_DIR is not set");
        }
        QStringList languages = qEnvironmentVariable("VT_SCREENSHOT_LANGS").split(u',');
        // Splitting an unset variable yields one empty string, not an empty list. Without this the
        // default languages would not be used, and "en,,de" would produce pictures for a nameless
        // language.
        languages.removeAll(QString());
        if (languages.isEmpty()) {
            languages = { u"zh-Hans"_qs, u"en"_qs };
        }
        QJsonArray friends;
        const QList<QPair<QString, QString>> names { { u"博哥"_qs, u"boge"_qs },
            { u"李卡洛"_qs, u"likaluo"_qs }, { u"Dave Zhao"_qs, u"davezhao"_qs },
            { u"Anna Schmidt-Villanueva de la Fuente"_qs, {} }, { u"安娜"_qs, u"anna"_qs },
            { u"陈晓东"_qs, u"chenxiaodong"_qs }, { u"Émile"_qs, {} },
            { u"郭静"_qs, u"guojing"_qs }, { u"何亮"_qs, u"heliang"_qs },
            { u"王五"_qs, u"wangwu"_qs }, { u"张艾薇"_qs, u"zhangaiwei"_qs },
            { u"周杰"_qs, u"zhoujie"_qs } };
        // The ids run from 10002 to 10013, and the first has to stay 10002 because the wide
        // pictures select it. Every third friend, at 0, 3, 6 and 9, is online, so both states
        // appear in the list.
        for (int i = 0; i < names.size(); ++i) {
            QJsonObject f
                = friendJson(QString::number(10002 + i), names.at(i).first, names.at(i).second);
            f.insert(u"is_online"_qs, i % 3 == 0 ? 1 : 0);
            friends.append(f);
        }
        backend().setReply(kFriends, ScriptedReply::envelope(0, friends));
        backend().setReply(kGroups,
            ScriptedReply::envelope(0,
                QJsonArray { groupJson(u"group-1"_qs, u"产品小组"_qs, 1, u"10001"_qs),
                    groupJson(u"group-2"_qs, u"Weekend badminton club"_qs, 3, u"10003"_qs),
                    groupJson(u"group-3"_qs, u"设计评审"_qs, 2, u"10002"_qs) }));
        QJsonArray applies;
        for (int i = 0; i < 3; ++i) {
            applies.append(QJsonObject { { "id", i + 1 }, { "status", 2 } });
        }
        backend().setReply(kApplies, ScriptedReply::page(applies, applies.size()));
        for (const QString& language : std::as_const(languages)) {
            for (const int width : { 1280, 420 }) {
                // A new app for each language and width, so no selection or route carries over.
                // With the default languages this makes 2 x 2 runs of two pictures each, eight in
                // all, with names such as contacts-en-420.png and contacts-en-420-groups.png.
                AppFixture app(*m_demo);
                startOnContacts(app, QSize(width, 800));
                app.get<AppI18n>().loadNow(language);
                ContactsController* page = contactsPage(app);
                QVERIFY(page);
                QTRY_COMPARE(page->friendCount(), 12);
                const QString stem
                    = dir + u"/contacts-"_qs + language + u'-' + QString::number(width);
                // On a narrow window choosing a friend opens the detail route, which would take
                // the place of the list in the picture; on a wide one it fills the pane beside it.
                if (width >= 900) {
                    page->activate(int(keysOf(*page->model()).indexOf(u"10002"_qs)));
                }
                settledGrab(*app.window).save(stem + u".png"_qs);
                app.get<AppRouter>().push(u"/contacts/group"_qs);
                QTRY_VERIFY(findNamed(app.engine->rootItem(), u"groupList"_qs));
                settle(app);
                settledGrab(*app.window).save(stem + u"-groups.png"_qs);
            }
        }
    }
};

VT_TEST_MAIN(TestContactsPage)
#include "test_contacts_page.moc"
