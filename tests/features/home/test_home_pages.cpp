#include "home_fixture.h"
#include "screen_window.h"
#include "test_main.h"

#include "core/platform/app_foreground.h"
#include "core/platform/noop_adapters.h"
#include "core/platform/system_health_notifier.h"
#include "core/ui/desktop_flags.h"
#include "core/util/memory_release.h"
#include "data/model/conversation.h"
#include "features/home/home_pages.h"
#include "features/home/shell_add_menu.h"
#include "features/home/startup_prompts.h"
#include "waits.h"

#include <QDateTime>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QThread>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <algorithm>
#include <functional>

// Qt's table of hooks for inspection tools (exported by QtCore, declared in its private
// headers).
QT_BEGIN_NAMESPACE
extern Q_CORE_EXPORT quintptr qtHookData[];
QT_END_NAMESPACE

using namespace vt;
using namespace vt::test;

namespace {

// The routed part of the main window (the desktop shell around the router view) on a real
// window over the fixture's container.
struct AppWindow : ScreenWindow {
    using ScreenWindow::ScreenWindow;

    [[nodiscard]] QQuickItem* findUnder(QQuickItem* under, const QString& name) const
    {
        return under ? find(name, under) : nullptr;
    }

    // The controller the current page was given.
    [[nodiscard]] HomeController* homeController() const
    {
        QQuickItem* p = page();
        return p ? qobject_cast<HomeController*>(p->property("controller").value<QObject*>())
                 : nullptr;
    }
};

QJsonObject conversationJson(const QString& id, const QString& name, qint64 unread)
{
    return QJsonObject { { u"id"_qs, id }, { u"displayName"_qs, name }, { u"unread"_qs, unread },
        { u"lastContent"_qs, u"hello"_qs }, { u"lastSendTime"_qs, qint64(1700000000000) },
        { u"type"_qs, u"text"_qs }, { u"is_group"_qs, 0 } };
}

// A background-health adapter that reports what the test says.
class ScriptedHealth final : public BackgroundHealth {
public:
    SystemHealthHint hint = SystemHealthHint::none;
    bool fail = false;
    int fixes = 0;
    QCoro::Task<SystemHealthHint> check() override
    {
        if (fail) {
            throw std::runtime_error("check failed");
        }
        co_return hint;
    }
    QCoro::Task<bool> fullScreenCallAllowed() override { co_return true; }
    QCoro::Task<> fix(SystemHealthHint) override
    {
        ++fixes;
        co_return;
    }
};

// Records the prompts the home shell starts.
class RecordingPrompts final : public StartupPrompts {
public:
    QStringList calls;
    void runUpdateCheck(QPointer<QQuickItem> context) override
    {
        calls << (context ? u"update"_qs : u"update without shell"_qs);
    }
    void runPermissionPrompt() override { calls << u"permission"_qs; }
};

// How many visible items of that name the window holds.
int visibleCount(const AppWindow& w, const QString& name)
{
    return int(visibleItems(w.window.contentItem(), name).size());
}

// Every QObject made on the GUI thread while it is alive, through the object hooks Qt keeps
// for inspection tools: what a closed page leaves behind shows as a class that keeps growing.
class LiveQObjects {
public:
    LiveQObjects()
    {
        s_self = this;
        s_gui = QThread::currentThread();
        m_add = qtHookData[QHooksAddObject];
        m_remove = qtHookData[QHooksRemoveObject];
        qtHookData[QHooksAddObject] = reinterpret_cast<quintptr>(&added);
        qtHookData[QHooksRemoveObject] = reinterpret_cast<quintptr>(&removed);
    }
    ~LiveQObjects()
    {
        qtHookData[QHooksAddObject] = m_add;
        qtHookData[QHooksRemoveObject] = m_remove;
        s_self = nullptr;
    }
    LiveQObjects(const LiveQObjects&) = delete;
    LiveQObjects& operator=(const LiveQObjects&) = delete;

    // Live objects by class (a QML file's objects by its type), counted on the GUI thread.
    [[nodiscard]] QHash<QByteArray, int> byClass() const
    {
        const QMutexLocker lock(&m_mutex);
        QHash<QByteArray, int> counts;
        for (QObject* object : m_objects) {
            ++counts[QByteArray(object->metaObject()->className())];
        }
        return counts;
    }

private:
    // The hooks' slots (QHooks::AddQObject and RemoveQObject).
    static constexpr int QHooksAddObject = 3;
    static constexpr int QHooksRemoveObject = 4;

    static void added(QObject* object)
    {
        if (s_self && QThread::currentThread() == s_gui) {
            const QMutexLocker lock(&s_self->m_mutex);
            s_self->m_objects.insert(object);
        }
    }
    static void removed(QObject* object)
    {
        if (s_self) {
            const QMutexLocker lock(&s_self->m_mutex);
            s_self->m_objects.remove(object);
        }
    }

    static inline LiveQObjects* s_self = nullptr;
    static inline QThread* s_gui = nullptr;
    mutable QMutex m_mutex;
    QSet<QObject*> m_objects;
    quintptr m_add = 0;
    quintptr m_remove = 0;
};
} // namespace

class TestHomePages : public QObject {
    Q_OBJECT
private:
    DemoBackend m_demo;

    static std::unique_ptr<HomeFixture> fixture(DemoBackend& demo)
    {
        auto f = std::make_unique<HomeFixture>(demo, true);
        f->container().get<DesktopFlags>().setShell(true);
        f->router().go(u"/"_qs);
        return f;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_demo.loadDefaultSeed());
        QVERIFY(m_demo.start());
    }

    void init()
    {
        QVERIFY(m_demo.loadDefaultSeed());
        m_demo.loopback().clearScripts();
        m_demo.loopback().clearRequests();
    }

    // After the shell's first frame the update check starts, then the permission prompt, once
    // per shell; the chat screen's frame starts none.
    void startupPrompts()
    {
        auto f = std::make_unique<HomeFixture>(m_demo, true);
        auto& prompts = f->container().override<StartupPrompts, RecordingPrompts>(
            std::make_unique<RecordingPrompts>());
        f->container().get<DesktopFlags>().setShell(true);
        f->router().go(u"/message/chat?id=20001"_qs);
        AppWindow w(f->container());
        QVERIFY(w.showApp(1280));
        QTRY_VERIFY(w.findUnder(w.page(), u"desktopFrame"_qs));
        negativeCheckPause(50); // no prompt starts under a routed page
        QVERIFY(prompts.calls.isEmpty());
        f->router().go(u"/"_qs);
        QTRY_COMPARE(prompts.calls, (QStringList { u"update"_qs, u"permission"_qs }));
        w.resize(899);
        QTRY_VERIFY(w.findUnder(w.page(), u"homePhone"_qs));
        negativeCheckPause(50); // the new layout starts no prompt again
        QCOMPARE(prompts.calls.size(), 2);
    }

    // A feature fills a slot with one registration: its page shows in place of the
    // placeholder, with a controller built from the slot's arguments (which carry the home
    // controller for row choices).
    void registeredPageFillsItsSlot()
    {
        auto f = std::make_unique<HomeFixture>(m_demo, true);
        QVariantMap seen;
        f->container().get<HomePages>().set(u"contacts"_qs,
            { QUrl(u"qrc:/qt/qml/Vantorell/Home/TabPlaceholder.qml"_qs),
                [&seen](const QVariantMap& args) -> QObject* {
                    seen = args;
                    auto* controller = new QObject;
                    controller->setObjectName(u"contactsController"_qs);
                    return controller;
                } });
        f->container().get<DesktopFlags>().setShell(true);
        f->tabIndex().set(1);
        f->router().go(u"/"_qs);
        AppWindow w(f->container());
        QVERIFY(w.showApp(1280));
        QTRY_VERIFY(w.findUnder(w.page(), u"contactsColumn"_qs));
        QObject* page
            = w.findUnder(w.page(), u"contactsColumn"_qs)->property("item").value<QObject*>();
        QVERIFY(page);
        QCOMPARE(
            page->property("controller").value<QObject*>()->objectName(), u"contactsController"_qs);
        QVERIFY(seen.value(u"desktop"_qs).toBool());
        QCOMPARE(seen.value(u"home"_qs).value<QObject*>(), w.homeController());
    }

    // 899 wide is the phone layout, 900 the frame (counted while it is on screen); crossing
    // the line keeps the selected tab.
    void wideLineKeepsTheTab()
    {
        auto f = fixture(m_demo);
        AppWindow w(f->container());
        QVERIFY(w.showApp(899));
        QTRY_VERIFY(w.find(u"homePhone"_qs));
        QVERIFY(!w.find(u"desktopFrame"_qs));
        QVERIFY(w.find(u"navBar"_qs));
        QCOMPARE(f->container().get<DesktopFlags>().frameCount(), 0);

        w.homeController()->selectTab(1);
        w.resize(900);
        QTRY_VERIFY(w.find(u"desktopFrame"_qs));
        QTRY_COMPARE(f->container().get<DesktopFlags>().frameCount(), 1);
        QCOMPARE(w.find(u"desktopFrame"_qs)->property("activeIndex").toInt(), 1);
        QVERIFY(w.find(u"contactsColumn"_qs));
        // A contact chosen in the list shows beside it; deleting that friend brings the
        // prompt back.
        auto* home = w.homeController();
        QVERIFY(w.find(u"emptyPane"_qs));
        home->openContact(u"10002"_qs);
        QTRY_VERIFY(!w.find(u"emptyPane"_qs));
        home->contactRemoved(u"10002"_qs);
        QTRY_VERIFY(w.find(u"emptyPane"_qs));
        QCOMPARE(
            w.find(u"emptyPaneText"_qs)->property("text").toString(), f->tr("desktop.pickContact"));
        // The frame has the whole window; its contents measure against 420.
        QCOMPARE(w.find(u"desktopFrame"_qs)->width(), 900.0);

        w.resize(899);
        QTRY_VERIFY(w.find(u"homePhone"_qs));
        QTRY_COMPARE(f->container().get<DesktopFlags>().frameCount(), 0);
        QCOMPARE(w.homeController()->currentIndex(), 1);
        QVERIFY(w.find(u"navBar"_qs));
        // "mine" has no navigation bar.
        w.homeController()->selectTab(3);
        QTRY_VERIFY(!w.find(u"navBar"_qs));
    }

    // Below the wide line a tab's page is made on its first visit and kept after it: the
    // contacts list is not there until its tab is chosen, and stays once another is.
    void phoneTabsAreBuiltOnFirstVisit()
    {
        auto f = fixture(m_demo);
        AppWindow w(f->container());
        QVERIFY(w.showApp(899));
        QTRY_VERIFY(w.find(u"homePhone"_qs));
        QVERIFY(w.find(u"navBar"_qs));
        QVERIFY(!findItem(w.window.contentItem(), u"contactList"_qs));
        w.homeController()->selectTab(1);
        QTRY_VERIFY(w.find(u"contactList"_qs));
        QPointer<QQuickItem> list = w.find(u"contactList"_qs);
        w.homeController()->selectTab(0);
        QTRY_VERIFY(!w.find(u"contactList"_qs));
        QVERIFY(list);
        QCOMPARE(findItem(w.window.contentItem(), u"contactList"_qs), list.data());
    }

    // Each crossing of the wide line builds the new layout once and drops the old one whole:
    // one list sync per layout made, and only one conversation list on screen.
    void crossingBuildsEachLayoutOnce()
    {
        const QString kList = u"/enterprise/im/getContacts"_qs;
        auto f = fixture(m_demo);
        AppWindow w(f->container());
        const auto syncs = [&] { return int(m_demo.loopback().requestsTo(kList).size()); };
        const std::function<int(QQuickItem*)> lists = [&](QQuickItem* item) {
            int n = item->objectName() == u"conversationListPage"_qs ? 1 : 0;
            for (QQuickItem* child : item->childItems()) {
                n += lists(child);
            }
            return n;
        };
        const int before = syncs();
        QVERIFY(w.showApp(1280));
        QTRY_VERIFY(w.find(u"desktopFrame"_qs));
        QTRY_COMPARE(syncs(), before + 1);
        for (int crossing = 1; crossing <= 3; ++crossing) {
            const bool wide = crossing % 2 == 0;
            w.resize(wide ? 1280 : 420);
            QTRY_VERIFY(w.find(wide ? u"desktopFrame"_qs : u"homePhone"_qs));
            QTRY_VERIFY(!w.find(wide ? u"homePhone"_qs : u"desktopFrame"_qs));
            QTRY_COMPARE(syncs(), before + 1 + crossing);
            QTRY_COMPARE(lists(w.page()), 1);
        }
        negativeCheckPause(100); // no late sync from a dropped layout
        QCOMPARE(syncs(), before + 4);
    }

    // The badge is on the message tab only, on the rail and on the tab bar, and follows the
    // database.
    void badgeOnTheMessageTabOnly()
    {
        auto f = fixture(m_demo);
        AppWindow w(f->container());
        QVERIFY(w.showApp(1280));
        QTRY_VERIFY(w.find(u"desktopFrame"_qs));
        QQuickItem* messageItem = w.find(u"railItem_message"_qs);
        QVERIFY(messageItem);
        QVERIFY(!w.findUnder(messageItem, u"railBadge"_qs));

        auto& conversations = f->container().get<ConversationRepository>();
        vt::test::await(conversations.upsert(
            Conversation::fromServerJson(conversationJson(u"20001"_qs, u"Bob"_qs, 100))));
        QTRY_VERIFY(w.findUnder(messageItem, u"railBadge"_qs));
        QCOMPARE(w.findUnder(messageItem, u"railBadge"_qs)->property("text").toString(), u"99+"_qs);
        for (const QString& id : { u"contacts"_qs, u"compass"_qs, u"mine"_qs }) {
            QVERIFY(!w.findUnder(w.find(u"railItem_"_qs + id), u"railBadge"_qs));
        }
        w.screenshot(u"home-frame-1280"_qs);

        w.resize(420);
        QTRY_VERIFY(w.find(u"tabButton_message"_qs));
        QQuickItem* tab = w.find(u"tabButton_message"_qs);
        QTRY_VERIFY(w.findUnder(tab, u"tabBadge"_qs));
        QCOMPARE(w.findUnder(tab, u"tabBadge"_qs)->property("text").toString(), u"99+"_qs);
        QVERIFY(!w.findUnder(w.find(u"tabButton_contacts"_qs), u"tabBadge"_qs));
        w.screenshot(u"home-phone-420"_qs);
    }

    // The chat route shows the frame with the conversation on a wide window, the plain chat
    // below 900.
    void chatRouteAcrossTheLine()
    {
        auto f = fixture(m_demo);
        AppWindow w(f->container());
        QVERIFY(w.showApp(1280));
        f->router().push(u"/message/chat?id=20001"_qs);
        QTRY_VERIFY(w.findUnder(w.page(), u"framedChat"_qs));
        QVERIFY(w.findUnder(w.page(), u"desktopFrame"_qs));
        QQuickItem* chat = w.findUnder(w.page(), u"framedChat"_qs);
        QTRY_VERIFY(chat->property("item").value<QObject*>());
        QCOMPARE(chat->property("item").value<QObject*>()->property("conversationId").toString(),
            u"20001"_qs);
        w.screenshot(u"chat-frame-1280"_qs);

        w.resize(899);
        QTRY_VERIFY(w.findUnder(w.page(), u"plainChat"_qs));
        QTRY_VERIFY(!w.findUnder(w.page(), u"desktopFrame"_qs));
        QCOMPARE(f->router().location(), u"/message/chat?id=20001"_qs);
    }

    // Each section's body is built once and kept while another section shows: back on the
    // messages the same list is on screen at once (no frame waits for a new one), at the same
    // scroll position with the same conversation chosen beside it, and it asks the server
    // for nothing again.
    void sectionBodiesStayAcrossTabs()
    {
        const QString kList = u"/enterprise/im/getContacts"_qs;
        auto f = fixture(m_demo);
        auto& conversations = f->container().get<ConversationRepository>();
        for (int i = 0; i < 40; ++i) {
            const QString id = QString::number(30001 + i);
            vt::test::await(conversations.upsert(
                Conversation::fromServerJson(conversationJson(id, u"Someone "_qs + id, 0))));
        }
        AppWindow w(f->container());
        QVERIFY(w.showApp(1280));
        QTRY_VERIFY(w.find(u"conversationList"_qs));
        QPointer<QQuickItem> list = w.find(u"conversationList"_qs);
        QTRY_VERIFY(list->property("count").toInt() >= 40);
        QTRY_COMPARE(m_demo.loopback().requestsTo(kList).size(), 1);
        HomeController* home = w.homeController();
        home->openConversation(u"30005"_qs);
        QTRY_VERIFY(w.find(u"framedChat"_qs));
        QPointer<QQuickItem> chat = w.find(u"framedChat"_qs);
        const qreal top = list->property("originY").toReal();
        list->setProperty("contentY", top + 700);
        QTRY_COMPARE(list->property("contentY").toReal(), top + 700);

        // The body that goes is hidden before the one that comes shows: never two at once
        // (the scene graph then takes the shown body back in one pass).
        int overlaps = 0;
        const QStringList bodyNames { u"frameBody_message"_qs, u"frameBody_contacts"_qs,
            u"frameBody_panel"_qs };
        QList<QQuickItem*> bodies;
        for (const QString& name : bodyNames) {
            bodies << findItem(w.window.contentItem(), name);
            QVERIFY2(bodies.last(), qPrintable(name));
        }
        // Declared after what it watches, so its connections go first.
        QObject watching;
        for (QQuickItem* body : std::as_const(bodies)) {
            QObject::connect(body, &QQuickItem::visibleChanged, &watching, [&bodies, &overlaps] {
                const auto shown = std::count_if(
                    bodies.begin(), bodies.end(), [](QQuickItem* b) { return b->isVisible(); });
                if (shown > 1) {
                    ++overlaps;
                }
            });
        }
        for (const int tab : { 1, 2, 3 }) {
            home->chooseRailTab(tab, false);
            QVERIFY(!list->isVisible());
            QVERIFY(!chat->isVisible());
            QCOMPARE(visibleCount(w, tab == 1 ? u"contactsColumn"_qs : u"panelSlot"_qs), 1);
        }
        home->chooseRailTab(0, false);
        // Shown again before any event is handled or any frame is drawn.
        QVERIFY(list && chat);
        QVERIFY(list->isVisible());
        QVERIFY(chat->isVisible());
        QCOMPARE(w.find(u"conversationList"_qs), list.data());
        QCOMPARE(list->property("contentY").toReal(), top + 700);
        QCOMPARE(overlaps, 0);
        QCOMPARE(
            w.find(u"messageColumn"_qs)->property("item").value<QObject*>()->property("selectedId"),
            QVariant(u"30005"_qs));
        // Coming back again keeps the contacts body too.
        home->chooseRailTab(1, false);
        QPointer<QQuickItem> contacts;
        QTRY_VERIFY((contacts = w.find(u"contactList"_qs)));
        QTRY_VERIFY(w.find(u"contactIndexBar"_qs));
        const qreal contactsWidth = contacts->width();
        home->chooseRailTab(0, false);
        QVERIFY(contacts && !contacts->isVisible());
        // Hidden, the list keeps its width beside the letter bar: its rows are not laid out
        // again for a tab change.
        QCOMPARE(contacts->width(), contactsWidth);
        home->chooseRailTab(1, false);
        QCOMPARE(w.find(u"contactList"_qs), contacts.data());
        QCOMPARE(m_demo.loopback().requestsTo(kList).size(), 1);
    }

    // A chat closed by choosing another one goes with its objects (its message window), and
    // once the screens are quiet the memory it freed is given back, once for a run of chats.
    void closedChatsGiveTheirMemoryBack()
    {
        auto f = fixture(m_demo);
        auto& memory = f->container().get<MemoryRelease>();
        auto& conversations = f->container().get<ConversationRepository>();
        for (const QString& id : { u"30001"_qs, u"30002"_qs, u"30003"_qs }) {
            vt::test::await(conversations.upsert(
                Conversation::fromServerJson(conversationJson(id, u"Someone "_qs + id, 0))));
        }
        AppWindow w(f->container());
        QVERIFY(w.showApp(1280));
        QTRY_VERIFY(w.find(u"conversationList"_qs));
        HomeController* home = w.homeController();
        QVERIFY(home);
        const auto openChat = [&](const QString& id) -> QObject* {
            home->openConversation(id);
            QObject* page = nullptr;
            const auto shown = [&] {
                QQuickItem* slot = w.find(u"framedChat"_qs);
                page = slot ? slot->property("item").value<QObject*>() : nullptr;
                return page && page->property("conversationId").toString() == id;
            };
            return QTest::qWaitFor(shown) ? page : nullptr;
        };
        QPointer<QObject> first = openChat(u"30001"_qs);
        QVERIFY(first);
        QPointer<QObject> window = first->property("messageWindow").value<QObject*>();
        QVERIFY(window);
        const int before = memory.releases();
        QSignalSpy released(&memory, &MemoryRelease::released);
        QVERIFY(openChat(u"30002"_qs));
        QVERIFY(openChat(u"30003"_qs));
        QTRY_VERIFY(!first && !window);
        // On the engine's clock: nothing before the screens were quiet for the whole delay
        // after the last chat went, then one release for all of them.
        f->session->clock->advance(MemoryRelease::kQuietMs - 1);
        QCOMPARE(released.size(), 0);
        f->session->clock->advance(1);
        QCOMPARE(released.size(), 1);
        QCOMPARE(memory.releases(), before + 1);
        // The chat on show stays.
        QQuickItem* slot = w.find(u"framedChat"_qs);
        QVERIFY(slot);
        QCOMPARE(slot->property("item").value<QObject*>()->property("conversationId"),
            QVariant(u"30003"_qs));
    }

    // Chats opened one after another from the list by clicks on the real window: each one
    // closed leaves none of its objects behind (its controllers, its message model, its page's
    // items), so after the first few no class of object grows with the number of chats.
    void closedChatsLeaveNoObjectsBehind()
    {
        constexpr int kChats = 10;
        constexpr int kWarm = 2;
        auto f = fixture(m_demo);
        auto& conversations = f->container().get<ConversationRepository>();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QStringList names;
        for (int i = 0; i < kChats; ++i) {
            const QString id = QString::number(30101 + i);
            names << u"Leaving "_qs + id;
            QJsonObject json = conversationJson(id, names.constLast(), 0);
            json[u"lastSendTime"_qs] = now - i * 1000;
            vt::test::await(conversations.upsert(Conversation::fromServerJson(json)));
        }
        LiveQObjects live;
        AppWindow w(f->container());
        QVERIFY(w.showApp(1280));
        QTRY_VERIFY(w.find(u"conversationList"_qs));
        // What is alive once the closed pages are gone and the script heap collected them.
        const auto settledCounts = [&] {
            for (int i = 0; i < 2; ++i) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                w.engine.collectGarbage();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return live.byClass();
        };
        const auto shownChat = [&] {
            QQuickItem* slot = w.find(u"framedChat"_qs);
            QObject* page = slot ? slot->property("item").value<QObject*>() : nullptr;
            return page ? page->property("conversationId").toString() : QString();
        };
        // The counts after each chat from the warm ones on.
        QList<QHash<QByteArray, int>> counts;
        for (int i = 0; i < kChats; ++i) {
            const QString name = names.at(i);
            const std::optional<QPointF> at = settledCentre([&]() -> QQuickItem* {
                for (QQuickItem* tile : visibleItems(w.window.contentItem(), u"tileName"_qs)) {
                    if (tile->property("text").toString() == name) {
                        return tile;
                    }
                }
                return nullptr;
            });
            QVERIFY2(at, qPrintable(name));
            QTest::mouseClick(&w.window, Qt::LeftButton, {}, at->toPoint());
            QTRY_COMPARE(shownChat(), QString::number(30101 + i));
            if (i + 1 >= kWarm) {
                counts << settledCounts();
            }
        }
        const QHash<QByteArray, int>& last = counts.constLast();
        // One of each of the chat's own objects: the chat on show.
        for (const char* name : { "vt::ChatController", "vt::ChatWindowController",
                 "vt::ChatHeaderController", "vt::ComposerController", "vt::MessageListModel",
                 "vt::ChatInfoPanelController", "vt::ChatSending", "vt::ChatConversation" }) {
            QVERIFY2(last.value(name) == 1,
                qPrintable(u"%1: %2"_qs.arg(QLatin1String(name)).arg(last.value(name))));
        }
        int pages = 0;
        for (auto it = last.cbegin(); it != last.cend(); ++it) {
            pages += it.key().startsWith("ChatPage_QML") ? it.value() : 0;
        }
        QCOMPARE(pages, 1);
        // No class grew with every chat after the warm ones (the list column may still
        // build a few rows once, as its rows come in).
        QStringList grown;
        for (auto it = last.cbegin(); it != last.cend(); ++it) {
            QStringList steps;
            bool everyChat = true;
            for (qsizetype i = 0; i < counts.size(); ++i) {
                const int alive = counts.at(i).value(it.key());
                everyChat = everyChat && (i == 0 || alive > counts.at(i - 1).value(it.key()));
                steps << QString::number(alive);
            }
            if (everyChat) {
                grown << QLatin1String(it.key()) + u' ' + steps.join(u'/');
            }
        }
        QVERIFY2(grown.isEmpty(), qPrintable(grown.join(u", "_qs)));
    }

    // The contacts' first sync reads the whole friend and group lists, and a tab's first visit
    // builds its page: once that is done and the screens are quiet, what it freed is given
    // back.
    void contactSyncGivesItsMemoryBack()
    {
        // The last of the contacts' two lists (the conversation list's sync at start reads
        // "getContacts", which the tab's visit does not ask again).
        const QString kList = u"/enterprise/im/getGroupList"_qs;
        auto f = fixture(m_demo);
        auto& memory = f->container().get<MemoryRelease>();
        AppWindow w(f->container());
        QVERIFY(w.showApp(1280));
        QTRY_VERIFY(w.find(u"conversationList"_qs));
        // Whatever the start freed is released first.
        f->session->clock->advance(MemoryRelease::kQuietMs);
        QSignalSpy released(&memory, &MemoryRelease::released);
        const qsizetype asked = m_demo.loopback().requestsTo(kList).size();
        w.homeController()->chooseRailTab(1, false);
        QTRY_VERIFY(w.find(u"contactList"_qs));
        QObject* contacts = w.find(u"contactsColumn"_qs)
                                ->property("item")
                                .value<QObject*>()
                                ->property("controller")
                                .value<QObject*>();
        QVERIFY(contacts);
        QTRY_VERIFY(m_demo.loopback().requestsTo(kList).size() > asked);
        QTRY_VERIFY(!contacts->property("refreshing").toBool());
        QCOMPARE(released.size(), 0);
        f->session->clock->advance(MemoryRelease::kQuietMs);
        QCOMPARE(released.size(), 1);
        // A pull to refresh: the same once it is done.
        QSignalSpy refreshing(contacts, SIGNAL(refreshingChanged()));
        QVERIFY(QMetaObject::invokeMethod(contacts, "refresh"));
        QTRY_COMPARE(refreshing.size(), 2);
        QVERIFY(!contacts->property("refreshing").toBool());
        f->session->clock->advance(MemoryRelease::kQuietMs);
        QCOMPARE(released.size(), 2);
        // Going through the tabs quickly: one release once the user stays on one.
        for (const int tab : { 2, 3, 0 }) {
            w.homeController()->chooseRailTab(tab, false);
            f->session->clock->advance(MemoryRelease::kQuietMs / 2);
        }
        QCOMPARE(released.size(), 2);
        f->session->clock->advance(MemoryRelease::kQuietMs / 2);
        QCOMPARE(released.size(), 3);
    }

    // A framed route sits in the frame's pane on a wide window (the rail showing its section)
    // and alone on a narrow one; choosing a rail tab there goes home with that tab.
    void framedRouteInThePane()
    {
        auto f = fixture(m_demo);
        AppWindow w(f->container());
        QVERIFY(w.showApp(1280));
        f->router().push(u"/index/qrcode"_qs);
        QTRY_VERIFY(w.findUnder(w.page(), u"desktopPane"_qs));
        QQuickItem* pane = w.findUnder(w.page(), u"desktopPane"_qs);
        QQuickItem* frame = w.findUnder(w.page(), u"desktopFrame"_qs);
        QCOMPARE(frame->property("activeIndex").toInt(), 3);
        const auto placeholder = [&w]() -> QQuickItem* {
            QList<QQuickItem*> queue { w.window.contentItem() };
            while (!queue.isEmpty()) {
                QQuickItem* item = queue.takeFirst();
                if (item->isVisible() && item->objectName() == u"qrcodePage") {
                    return item;
                }
                queue << item->childItems();
            }
            return nullptr;
        };
        QTRY_VERIFY(placeholder());
        QVERIFY(pane->isAncestorOf(placeholder()));
        QCOMPARE(placeholder()->width(), pane->width() - 0.5);
        w.screenshot(u"framed-route-1280"_qs);
        // With a pane, a chosen row opens its route.
        auto* frameHome = w.homeController();
        QVERIFY(frameHome);
        frameHome->openContact(u"10003"_qs);
        QCOMPARE(f->router().location(), u"/contacts/detail?id=10003"_qs);
        QVERIFY(f->router().pop());
        QTRY_VERIFY(w.settled());

        w.resize(420);
        QTRY_VERIFY(!w.find(u"desktopFrame"_qs));
        QTRY_VERIFY(placeholder() && placeholder()->width() > 0);
        QCOMPARE(placeholder()->width(), 420.0);

        w.resize(1280);
        QTRY_VERIFY(w.findUnder(w.page(), u"railItem_compass"_qs));
        QMetaObject::invokeMethod(w.findUnder(w.page(), u"railItem_compass"_qs), "chosen");
        QTRY_COMPARE(f->stack(), QStringList { u"/"_qs });
        QCOMPARE(f->tabIndex().value(), 2);
        QTRY_VERIFY(w.findUnder(w.page(), u"desktopPanel"_qs));
    }

    // A planned page ("/compass/moments") in the discover section: the bar with its title,
    // the construction icon and its three lines; back leaves it.
    void plannedPageInTheCompassSection()
    {
        auto f = fixture(m_demo);
        AppWindow w(f->container());
        QVERIFY(w.showApp(1280));
        f->router().push(u"/compass/moments"_qs);
        QTRY_VERIFY(w.findUnder(w.page(), u"placeholderPage"_qs) && w.settled());
        QQuickItem* page = w.findUnder(w.page(), u"placeholderPage"_qs);
        QQuickItem* frame = w.findUnder(w.page(), u"desktopFrame"_qs);
        QVERIFY(frame);
        QCOMPARE(frame->property("section").toString(), u"compass"_qs);
        QCOMPARE(page->property("title").toString(), u"朋友圈"_qs);
        const auto text = [&w](const char* name) {
            QQuickItem* item = w.findUnder(w.page(), QString::fromLatin1(name));
            return item && item->isVisible() ? item->property("text").toString() : QString();
        };
        QCOMPARE(text("placeholderPending"), u"待实现"_qs);
        QCOMPARE(text("placeholderPageId"), u"对应老端：pages/compass/moments"_qs);
        QCOMPARE(text("placeholderPlan"), u"计划：暂不做（老端那份也只是静态模板）"_qs);
        QQuickItem* icon = w.findUnder(w.page(), u"placeholderIcon"_qs);
        QVERIFY(icon && icon->isVisible());
        QCOMPARE(icon->property("name").toString(), u"construction"_qs);
        w.screenshot(u"planned-page-1280"_qs);

        w.resize(420);
        QTRY_VERIFY(!w.find(u"desktopFrame"_qs));
        QTRY_VERIFY(w.find(u"placeholderPage"_qs) && w.settled());
        w.screenshot(u"planned-page-420"_qs);
        click(w.find(u"linkBack"_qs));
        QTRY_COMPARE(f->router().location(), u"/"_qs);
    }

    // The list's search box opens the search page with its field focused: what is typed at
    // once lands in it.
    void searchBoxFocusesTheSearchField()
    {
        auto f = fixture(m_demo);
        AppWindow w(f->container());
        QVERIFY(w.showApp(1280));
        const std::optional<QPointF> at = settledCentre([&] { return w.find(u"columnSearch"_qs); });
        QVERIFY(at);
        QTest::mouseClick(&w.window, Qt::LeftButton, {}, at->toPoint());
        QTRY_COMPARE(f->router().path(), u"/index/search"_qs);
        QQuickItem* field = nullptr;
        QTRY_VERIFY((field = w.find(u"localSearchField"_qs)) != nullptr);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(&w.window, 'b');
        QTest::keyClick(&w.window, 'o');
        QTRY_COMPARE(field->property("text").toString(), u"bo"_qs);
    }

    // The add menu opens under its trigger with the allowed entries, and Esc closes it.
    void addMenuClosesOnEscape()
    {
        auto f = fixture(m_demo);
        AppWindow w(f->container());
        QVERIFY(w.showApp(1280));
        QTRY_VERIFY(w.find(u"columnAddMenu"_qs));
        QQuickItem* menu = w.find(u"columnAddMenu"_qs);
        QMetaObject::invokeMethod(menu, "open");
        QTRY_VERIFY(menu->property("opened").toBool());
        QCOMPARE(menu->property("entries").toList().size(), 3);
        w.screenshot(u"add-menu-1280"_qs);
        QTest::keyClick(&w.window, Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("opened").toBool());

        // The keys move between the entries; Enter chooses one.
        QMetaObject::invokeMethod(menu, "open");
        QTRY_VERIFY(menu->property("opened").toBool());
        QTest::keyClick(&w.window, Qt::Key_Down);
        QTest::keyClick(&w.window, Qt::Key_Return);
        QTRY_COMPARE(f->router().path(), u"/contacts/search"_qs);
        QTRY_VERIFY(!menu->property("opened").toBool());
    }

    // The add menu is opaque and takes its clicks: choosing an entry over the list opens that
    // entry's page and nothing under the pointer (no chat opened, nothing marked read).
    void addMenuTakesItsClicks()
    {
        auto f = fixture(m_demo);
        auto& conversations = f->container().get<ConversationRepository>();
        QStringList ids;
        for (int i = 0; i < 8; ++i) {
            ids << QString::number(20001 + i);
            vt::test::await(conversations.upsert(Conversation::fromServerJson(
                conversationJson(ids.last(), u"Someone "_qs + ids.last(), 3))));
        }
        // Read back from the database: any write a stray click started is done before it.
        const auto unreadOf = [&conversations](const QString& id) {
            const auto c = vt::test::await(conversations.find(id));
            return c ? c->unread() : -1;
        };
        AppWindow w(f->container());
        QVERIFY(w.showApp(1280));
        QTRY_VERIFY(w.find(u"columnAddMenu"_qs) && w.find(u"conversationRow"_qs));
        QQuickItem* menu = w.find(u"columnAddMenu"_qs);
        const auto open = [&] {
            const std::optional<QPointF> at
                = settledCentre([&] { return w.find(u"addMenuTrigger"_qs); });
            QVERIFY(at);
            QTest::mouseClick(&w.window, Qt::LeftButton, {}, at->toPoint());
            QTRY_VERIFY(menu->property("opened").toBool());
            // The entries' column lays them out on the next polish: until then they all sit
            // at its top, one over the other.
            QTRY_VERIFY([&] {
                QSet<qreal> rows;
                for (const QVariant& e : menu->property("entries").toList()) {
                    QQuickItem* entry = w.find(u"addMenuEntry_"_qs
                        + QString::number(e.toMap().value(u"action"_qs).toInt()));
                    if (!entry) {
                        return false;
                    }
                    rows.insert(entry->mapToScene({}).y());
                }
                return rows.size() == menu->property("entries").toList().size();
            }());
        };
        // The menu's list is made at its first opening, not with the home.
        QVERIFY(!menu->findChild<QObject*>(u"addMenuPopup"_qs));
        open();
        QObject* popup = menu->findChild<QObject*>(u"addMenuPopup"_qs);
        // Opaque: the menu's own colour is drawn, with nothing of the list through it.
        QVERIFY(popup);
        QCOMPARE(popup->property("background")
                     .value<QQuickItem*>()
                     ->property("color")
                     .value<QColor>()
                     .alpha(),
            255);
        const QVariantList entries = menu->property("entries").toList();
        QCOMPARE(entries.size(), 3);
        for (const QVariant& e : entries) {
            const int action = e.toMap().value(u"action"_qs).toInt();
            if (!menu->property("opened").toBool()) {
                open();
            }
            const QString entryName = u"addMenuEntry_"_qs + QString::number(action);
            // Where the entry rests once the popup is laid out.
            const std::optional<QPointF> resting = settledCentre([&] { return w.find(entryName); });
            QVERIFY2(resting, qPrintable(entryName));
            const QPointF at = *resting;
            // The row that lies under the entry.
            QString under;
            QList<QQuickItem*> queue { w.window.contentItem() };
            while (!queue.isEmpty() && under.isEmpty()) {
                QQuickItem* item = queue.takeFirst();
                if (item->isVisible() && item->objectName() == u"conversationRow"
                    && item->mapRectToScene(item->boundingRect()).contains(at)) {
                    under = item->property("key").toString();
                }
                queue << item->childItems();
            }
            QTest::mouseClick(&w.window, Qt::LeftButton, {}, at.toPoint());
            QTRY_VERIFY(!menu->property("opened").toBool());
            switch (ShellAddAction(action)) {
            case ShellAddAction::refresh:
                QTRY_COMPARE(f->router().location(), u"/"_qs);
                break;
            case ShellAddAction::addFriend:
                QTRY_COMPARE(f->router().path(), u"/contacts/search"_qs);
                break;
            case ShellAddAction::createGroup:
                QTRY_COMPARE(f->router().path(), u"/index/userSelection"_qs);
                break;
            case ShellAddAction::scan:
                QFAIL("no scanning with desktop features");
            }
            QTRY_VERIFY(w.settled());
            // Not marked read (a refresh may bring the server's count, never none).
            if (!under.isEmpty()) {
                QVERIFY2(unreadOf(under) > 0, qPrintable(under));
            }
            for (const QString& route : f->stack()) {
                QVERIFY2(!route.startsWith(u"/message/chat"_qs), qPrintable(route));
            }
            QVERIFY(!w.find(u"framedChat"_qs));
            f->router().go(u"/"_qs);
            QTRY_VERIFY(w.settled());
            QTRY_VERIFY(w.find(u"columnAddMenu"_qs));
            menu = w.find(u"columnAddMenu"_qs);
        }
    }

    // Going straight between the two panel tabs (discover and me) shows each one's own page,
    // built on its first visit and the same one again on every return.
    void panelTabsShowTheirOwnPage()
    {
        auto f = fixture(m_demo);
        AppWindow w(f->container());
        QVERIFY(w.showApp(1280));
        QTRY_VERIFY(w.find(u"desktopFrame"_qs));
        HomeController* home = w.homeController();
        QVERIFY(home);
        const auto shown = [&w]() -> QPair<QString, QString> {
            QQuickItem* slot = w.find(u"panelSlot"_qs);
            auto* item = slot ? slot->property("item").value<QObject*>() : nullptr;
            // A placeholder by its title, a built tab page by its name.
            QString name = item ? item->property("title").toString() : QString();
            if (item && name.isEmpty()) {
                name = item->objectName();
            }
            return { slot ? slot->property("slot").toString() : QString(), name };
        };
        home->selectTab(2);
        QTRY_COMPARE(shown().first, u"compass"_qs);
        QTRY_VERIFY(!shown().second.isEmpty());
        const QString compass = shown().second;
        const auto shownPage = [&w]() -> QObject* {
            QQuickItem* slot = w.find(u"panelSlot"_qs);
            return slot ? slot->property("item").value<QObject*>() : nullptr;
        };
        QHash<int, QPointer<QObject>> pages;
        pages.insert(2, shownPage());
        for (const int tab : { 3, 2, 3, 0, 2 }) {
            home->selectTab(tab);
            if (tab == 0) {
                QTRY_COMPARE(visibleCount(w, u"panelSlot"_qs), 0);
                continue;
            }
            const QString id = tab == 2 ? u"compass"_qs : u"mine"_qs;
            QTRY_COMPARE(shown().first, id);
            QTRY_VERIFY(!shown().second.isEmpty());
            QCOMPARE(shown().second == compass, tab == 2);
            QCOMPARE(visibleCount(w, u"panelSlot"_qs), 1);
            // Back on a tab seen before: its page as it was, shown at once.
            if (pages.contains(tab)) {
                QVERIFY(pages.value(tab));
                QCOMPARE(shownPage(), pages.value(tab).data());
            }
            pages.insert(tab, shownPage());
        }
    }

    // The selection page lists the friends; tapping a row ticks it, fills the picked bar and
    // enables the complete button; picking and unpicking logs no script error. On a wide
    // window it sits in the message section's pane.
    void selectionPage()
    {
        QTest::failOnWarning(QRegularExpression(u"TypeError|not placed in the graphics scene"_qs));
        auto f = fixture(m_demo);
        f->storeFriends({ { u"10002"_qs, u"王博"_qs }, { u"10003"_qs, u"Carol Li"_qs },
            { u"10004"_qs, u"Dave"_qs } });
        AppWindow w(f->container());
        QVERIFY(w.showApp(420));
        f->router().push(u"/index/userSelection?type=1&contact_id=10004"_qs);
        QTRY_VERIFY(w.findUnder(w.page(), u"selectionRow_10002"_qs));
        QTRY_VERIFY(w.settled());
        QQuickItem* complete = w.findUnder(w.page(), u"selectionComplete"_qs);
        QVERIFY(complete && complete->isEnabled());
        QQuickItem* row = w.findUnder(w.page(), u"selectionRow_10002"_qs);
        QTest::mouseClick(&w.window, Qt::LeftButton, {},
            row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        QTRY_COMPARE(w.findUnder(w.page(), u"pickedCount"_qs)->property("text").toString(),
            f->tr("common.checked") + u" 2 "_qs + f->tr("group.per"));
        const auto tap = [&](const QString& id) {
            QQuickItem* r = w.findUnder(w.page(), u"selectionRow_"_qs + id);
            QVERIFY(r);
            QTest::mouseClick(&w.window, Qt::LeftButton, {},
                r->mapToScene(QPointF(r->width() / 2, r->height() / 2)).toPoint());
        };
        tap(u"10003"_qs);
        QTRY_COMPARE(w.findUnder(w.page(), u"pickedCount"_qs)->property("text").toString(),
            f->tr("common.checked") + u" 3 "_qs + f->tr("group.per"));
        tap(u"10003"_qs);
        QTRY_COMPARE(w.findUnder(w.page(), u"pickedCount"_qs)->property("text").toString(),
            f->tr("common.checked") + u" 2 "_qs + f->tr("group.per"));
        w.screenshot(u"selection-420"_qs);

        w.resize(1280);
        QTRY_VERIFY(w.findUnder(w.page(), u"desktopPane"_qs));
        QVERIFY(w.findUnder(w.findUnder(w.page(), u"desktopPane"_qs), u"selectionList"_qs));
        w.screenshot(u"selection-1280"_qs);
    }

    // The health banner shows only for a reported hint; never for the desktop adapter, also
    // after coming back to the foreground; a failed check leaves it hidden.
    void healthBanner()
    {
        auto f = fixture(m_demo);
        AppForeground foreground(true);
        ScriptedHealth scripted;
        scripted.hint = SystemHealthHint::notificationsOff;
        NoopBackgroundHealth noop;
        SystemHealthNotifier desktop(noop, foreground);
        SystemHealthNotifier hinted(scripted, foreground);
        AppWindow w(f->container());
        QVERIFY(w.show("import QtQuick\nimport Vantorell.Conversations\nColumn {\n"
                       "    property QtObject a\n    property QtObject b\n    width: 420\n"
                       "    SystemHealthBanner { objectName: \"desktopBanner\"; width: 420; "
                       "health: parent.a }\n"
                       "    SystemHealthBanner { objectName: \"hintBanner\"; width: 420; health: "
                       "parent.b }\n}\n",
            420));
        w.root->setProperty("a", QVariant::fromValue<QObject*>(&desktop));
        w.root->setProperty("b", QVariant::fromValue<QObject*>(&hinted));
        QTRY_VERIFY(hinted.showsBanner());
        QVERIFY(w.find(u"hintBanner"_qs));
        QVERIFY(!w.find(u"desktopBanner"_qs));
        foreground.update(false);
        foreground.update(true);
        QTRY_COMPARE(desktop.checks(), 2);
        QVERIFY(!w.find(u"desktopBanner"_qs));
        QTest::mouseClick(&w.window, Qt::LeftButton, {}, QPoint(200, 10));
        QTRY_COMPARE(scripted.fixes, 1);

        scripted.fail = true;
        hinted.refresh();
        QTRY_COMPARE(hinted.status(), u"error"_qs);
        QTRY_VERIFY(!w.find(u"hintBanner"_qs));
    }
};

VT_TEST_MAIN(TestHomePages)
#include "test_home_pages.moc"
