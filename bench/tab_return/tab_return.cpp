// Back to the messages tab: the routed main window as the app composes it (the home shell's
// desktop frame, 1280 × 800, offscreen) over 10 000 stored conversations, the list scrolled
// down and a conversation's chat open beside it. Each run goes to the contacts tab, then back
// to messages, and times the way back: from choosing the tab to the first rendered frame
// that shows the list again. Beside it, the same switch between two bare items (a plain
// ListView over 10 000 titles scrolled as far, and a plain panel) in a bare window of the same
// size, and the home's own frame of the same picture (what is under a clear cover repainted,
// no tab change). Also reports whether the list came back at its scroll position with the
// chat open. Frames are asked for without the platform's 5 ms wait, so the times are work.

#include "../common/find_named.h"
#include "../store_common/instructions.h"
#include "../store_common/store_bench.h"
#include "composition/composition.h"
#include "composition/services/services.h"

#include "core/config/app_config.h"
#include "core/i18n/app_i18n.h"
#include "core/media/net_image_provider.h"
#include "core/router/app_router.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/ui/desktop_flags.h"
#include "core/util/service_container.h"
#include "core/ws/ws_service.h"
#include "data/db/contact_dao.h"
#include "data/db/conversation_dao.h"
#include "data/model/user_info.h"
#include "data/repo/contact_repository.h"
#include "data/store/session_store.h"
#include "domain/chat_repo/visible_conversations.h"
#include "domain/session/session_guard_feed.h"
#include "features/home/home_controller.h"

#include "loopback_backend.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringListModel>
#include <QTimer>
#include <private/qabstractanimation_p.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>

using namespace vt;
using namespace vt::bench;

namespace {

constexpr int kConversations = 10'000;
// Messages stored for each of the first conversations, one of which is open.
constexpr int kChats = 1000;
constexpr int kPerChat = 20;
constexpr int kFriends = 500;
// How far down the list is scrolled before the runs.
constexpr qreal kScrolled = 6000;
constexpr qint64 kT0 = 1'600'000'000'000;
constexpr int kWidth = 1280;
constexpr int kHeight = 800;

using Steady = std::chrono::steady_clock;

// Renders frames until `ready` holds after one (checked after each frame).
void renderUntil(QQuickWindow& window, const std::function<bool()>& ready)
{
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (ready()) {
            loop.quit();
            return;
        }
        window.update();
    });
    QTimer::singleShot(0, &window, [&window] { window.update(); });
    loop.exec();
}

// Renders until `ready` holds and the frames the last change set off have run: a tab change
// starts a short animation inside Qt's list views after its first frame. Each run starts from
// a still window, as a user's click does.
void settle(QQuickWindow& window, const std::function<bool()>& ready)
{
    renderUntil(window,
        [&ready] { return ready() && QUnifiedTimer::instance()->runningAnimationCount() == 0; });
}

// Does `change`, then waits for the first frame synchronised with the scene after it in
// which `shown` holds. Returns the seconds from before the change to that frame's swap and
// counts the frames drawn on the way.
double changeToFrame(QQuickWindow& window, const std::function<void()>& change,
    const std::function<bool()>& shown, int& frames)
{
    std::atomic<bool> synced { false };
    frames = 0;
    QEventLoop loop;
    double seconds = 0;
    Steady::time_point start;
    const QMetaObject::Connection sync = QObject::connect(
        &window, &QQuickWindow::afterSynchronizing, &window, [&synced] { synced = true; },
        Qt::DirectConnection);
    const QMetaObject::Connection swap
        = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
              if (!synced.exchange(false)) {
                  return;
              }
              ++frames;
              if (shown()) {
                  seconds = std::chrono::duration<double>(Steady::now() - start).count();
                  loop.quit();
                  return;
              }
              window.update();
          });
    {
        const Counted counted;
        start = Steady::now();
        change();
        loop.exec();
    }
    QObject::disconnect(sync);
    QObject::disconnect(swap);
    return seconds;
}

struct Env {
    QTemporaryDir dir;
    vt::test::LoopbackBackend backend;
    std::unique_ptr<CredentialStore> prefs;
    std::unique_ptr<ServiceContainer> container;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* root = nullptr;
    HomeController* home = nullptr;
    QPointer<QQuickItem> list;
    QPointer<QQuickItem> chat;
    // A clear cover over the section's body: taking it away repaints what is under it.
    QQuickItem* cover = nullptr;
    QString openId;
    qreal keptY = 0;
    // The floor: two bare items in a bare window.
    std::unique_ptr<QQuickWindow> bareWindow;
    QQuickItem* bareRoot = nullptr;
    QStringListModel titles;
};
Env* g_env = nullptr;

Conversation conversationAt(int i)
{
    return Conversation(QStringLiteral("c%1").arg(i), QStringLiteral("Conversation %1").arg(i), {},
        QStringLiteral("last message %1").arg(i), kT0 - qint64(i) * 1000, QStringLiteral("text"), 0,
        i % 7, 0, 0, 1, 0, 0, 0, {}, {});
}

// The chats' messages, written into the app's schema before the app opens it. Answers the
// folder.
QString writeMessages()
{
    // The senders' picture, from the server (a picture that never loads would land in a run).
    QFile picture(QStringLiteral(":/vantorell-backend/music/song-1001.jpg"));
    if (!picture.open(QIODevice::ReadOnly)) {
        std::abort();
    }
    g_env->backend.serveFile(QStringLiteral("/bench/avatar.jpg"), picture.readAll(), "image/jpeg");
    const QString avatar = g_env->backend.apiBase() + QStringLiteral("/bench/avatar.jpg");
    sqlite3* db = openRaw(makeSchema(g_env->dir.path()));
    {
        RawInserter inserter(db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        qint64 serial = 0;
        for (int i = 0; i < kPerChat; ++i) {
            for (int chat = 0; chat < kChats; ++chat) {
                ++serial;
                DbMessagesCompanion row
                    = sample(chat, serial, kT0 - 10'000'000 + serial * 10).toCompanion();
                row.fromUserAvatar = avatar;
                inserter.insert(row);
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return g_env->dir.path();
}

QJsonObject friendAt(int i)
{
    return QJsonObject { { QStringLiteral("id"), QStringLiteral("u%1").arg(i) },
        { QStringLiteral("displayName"), QStringLiteral("Friend %1").arg(i) },
        { QStringLiteral("is_group"), 0 } };
}

// The server: the contacts tab's sync finds the book as stored (its spinner stops, as once a
// real sync is done); every other request stays unanswered, so no page changes under the runs.
std::optional<vt::test::ScriptedReply> answer(const vt::test::RecordedRequest& request)
{
    if (request.path == u"/enterprise/im/getFriendList") {
        QJsonArray friends;
        for (int i = 0; i < kFriends; ++i) {
            friends << friendAt(i);
        }
        return vt::test::ScriptedReply::envelope(0, friends);
    }
    if (request.path == u"/enterprise/im/getGroupList") {
        return vt::test::ScriptedReply::envelope(0, QJsonArray());
    }
    if (request.path == u"/enterprise/friend/index") {
        return vt::test::ScriptedReply::page({}, 0);
    }
    vt::test::ScriptedReply held;
    held.delayMs = 3'600'000;
    return held;
}

void seedStore(ServiceContainer& c)
{
    QList<Conversation> rows;
    rows.reserve(kConversations);
    for (int i = 0; i < kConversations; ++i) {
        rows << conversationAt(i);
    }
    wait(ConversationDao(c.get<AppDatabase>()).syncConversations(rows));
    // The contact book the contacts tab shows.
    QList<QByteArray> friends;
    for (int i = 0; i < kFriends; ++i) {
        friends << QJsonDocument(friendAt(i)).toJson(QJsonDocument::Compact);
    }
    wait(ContactDao(c.get<AppDatabase>())
             .syncContactTexts(friends, ContactRepository::friendKinds()));
}

// The list column's row at the middle of what it shows.
QString rowInView(QQuickItem* list)
{
    QQuickItem* row = nullptr;
    const qreal y = list->property("contentY").toReal() + list->height() / 2;
    QMetaObject::invokeMethod(
        list, "itemAt", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(qreal, 10), Q_ARG(qreal, y));
    return row ? row->property("key").toString() : QString();
}

// Every picture under `item` with an address has loaded (or failed).
bool picturesDone(QQuickItem* item)
{
    if (item->inherits("QQuickImage") && !item->property("source").toUrl().isEmpty()) {
        const int status = item->property("status").toInt();
        if (status != 1 && status != 3) { // Image.Ready, Image.Error
            return false;
        }
    }
    const QList<QQuickItem*> children = item->childItems();
    return std::all_of(children.begin(), children.end(), picturesDone);
}

// The list as the user left it: on screen, at the kept position, its rows laid out there.
bool listShown()
{
    QQuickItem* list = g_env->list;
    if (!list || !list->isVisible() || !g_env->chat || !g_env->chat->isVisible()) {
        return false;
    }
    return list->property("contentY").toReal() == g_env->keptY && !rowInView(list).isEmpty();
}

bool contactsShown()
{
    QQuickItem* contacts = findNamed(g_env->root, QStringLiteral("contactList"));
    return contacts && contacts->isVisible() && g_env->list && !g_env->list->isVisible();
}

// The contacts tab's first sync has stored its answer and its spinner has stopped: until
// then its reply, parse and store land in whichever run is timing.
bool contactsSynced()
{
    for (QQuickItem* item = findNamed(g_env->root, QStringLiteral("contactList")); item;
         item = item->parentItem()) {
        if (auto* controller = item->property("controller").value<QObject*>()) {
            const QVariant refreshing = controller->property("refreshing");
            if (refreshing.isValid()) {
                return !refreshing.toBool();
            }
        }
    }
    return false;
}

void setUp()
{
    g_env = new Env;
    // The socket is connected, as in a signed-in client (no connection row over the list).
    if (!g_env->backend.start()) {
        std::abort();
    }
    g_env->backend.setFallback(answer);
    qputenv("VANTORELL_CA_FILE", g_env->backend.caFile().toUtf8());
    g_env->prefs = std::make_unique<CredentialStore>(
        CredentialStore::Options { QDir(g_env->dir.path()).filePath(QStringLiteral("prefs.ini")),
            std::make_shared<MemoryVault>() });
    wait(g_env->prefs->open());
    g_env->container = std::make_unique<ServiceContainer>();
    auto& c = *g_env->container;
    registerServices(c);
    c.provide<CredentialStore>(g_env->prefs.get());
    c.override<AppConfig>(std::make_unique<AppConfig>(g_env->backend.host(), QString()));
    c.override<AppDatabase>(std::make_unique<AppDatabase>(writeMessages()));
    composeMainWindow(c);
    seedStore(c);
    c.get<AppI18n>().loadNow(QStringLiteral("en"));
    c.get<DesktopFlags>().setShell(true);
    c.get<DesktopFlags>().setFeatures(true);
    // The router's guard follows the session: "/" shows once it is signed in and ready.
    c.get<SessionGuardFeed>();
    c.get<SessionStore>().applyLogin(
        UserInfo::fromJson(QJsonObject { { QStringLiteral("user_id"), QStringLiteral("u1") } }),
        QStringLiteral("bench-token"));
    c.get<SessionStore>().markReady();
    // The store's visible list, read once as the home badge reads it at start.
    auto& visible = c.get<VisibleConversations>();
    QEventLoop loaded;
    QObject::connect(&visible, &VisibleConversations::changed, &loaded, [&] {
        if (!visible.loading() && visible.conversations().size() == kConversations) {
            loaded.quit();
        }
    });
    if (visible.conversations().size() != kConversations) {
        loaded.exec();
    }
    auto& ws = c.get<WsService>();
    QEventLoop connected;
    QObject::connect(&ws, &WsService::statusChanged, &connected, [&] {
        if (ws.isConnected()) {
            connected.quit();
        }
    });
    ws.start();
    if (!ws.isConnected()) {
        connected.exec();
    }
    g_env->engine = std::make_unique<QQmlEngine>();
    g_env->engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    c.attachTo(g_env->engine.get());
    installNetImages(*g_env->engine, c);
    c.get<AppRouter>().go(QStringLiteral("/"));

    g_env->window = std::make_unique<QQuickWindow>();
    g_env->window->resize(kWidth, kHeight);
    QQmlComponent root(g_env->engine.get());
    root.setData("import QtQuick\nimport Vantorell.Shell\nRootApp {}\n",
        QUrl(QStringLiteral("qrc:/bench/TabReturn.qml")));
    g_env->root = qobject_cast<QQuickItem*>(root.create());
    if (!g_env->root) {
        std::fprintf(stderr, "%s\n", qPrintable(root.errorString()));
        std::abort();
    }
    g_env->root->setParentItem(g_env->window->contentItem());
    g_env->root->setSize(QSizeF(kWidth, kHeight));
    g_env->window->show();
    renderUntil(*g_env->window, [] {
        QQuickItem* list = findNamed(g_env->root, QStringLiteral("conversationList"));
        return list && list->property("count").toInt() >= kConversations;
    });
    g_env->list = findNamed(g_env->root, QStringLiteral("conversationList"));
    auto* frame = findNamed(g_env->root, QStringLiteral("desktopFrame"));
    g_env->home = frame
        ? qobject_cast<HomeController*>(frame->property("controller").value<QObject*>())
        : nullptr;
    if (!g_env->home) {
        std::fprintf(stderr, "no desktop frame\n");
        std::abort();
    }
    // Scrolled down, then a row there chosen: its chat opens beside the list.
    g_env->list->setProperty("contentY", g_env->list->property("originY").toReal() + kScrolled);
    renderUntil(*g_env->window, [] { return !rowInView(g_env->list).isEmpty(); });
    g_env->openId = rowInView(g_env->list);
    g_env->keptY = g_env->list->property("contentY").toReal();
    g_env->home->openConversation(g_env->openId);
    renderUntil(*g_env->window, [] {
        QQuickItem* chat = findNamed(g_env->root, QStringLiteral("framedChat"));
        QObject* page = chat ? chat->property("item").value<QObject*>() : nullptr;
        QQuickItem* messages
            = findNamed(qobject_cast<QQuickItem*>(page), QStringLiteral("messageList"));
        return messages && messages->property("count").toInt() > 0;
    });
    g_env->chat = findNamed(g_env->root, QStringLiteral("framedChat"));
    settle(*g_env->window, [] { return picturesDone(g_env->root); });
    // The contacts tab's body is built on its first visit: once, before the runs.
    g_env->home->chooseRailTab(1, false);
    settle(*g_env->window, [] { return contactsShown() && contactsSynced(); });
    g_env->home->chooseRailTab(0, false);
    settle(*g_env->window, listShown);

    // The cover, over everything right of the rail.
    QQmlComponent cover(g_env->engine.get());
    cover.setData("import QtQuick\nRectangle { x: 61; color: Qt.rgba(1, 1, 1, 0.004); "
                  "visible: false }",
        QUrl(QStringLiteral("qrc:/bench/Cover.qml")));
    g_env->cover = qobject_cast<QQuickItem*>(cover.create());
    g_env->cover->setParentItem(g_env->window->contentItem());
    g_env->cover->setSize(QSizeF(kWidth - 61, kHeight));

    // The floor.
    QStringList titles;
    for (int i = 0; i < kConversations; ++i) {
        titles << QStringLiteral("Conversation %1").arg(i);
    }
    g_env->titles.setStringList(titles);
    g_env->bareWindow = std::make_unique<QQuickWindow>();
    g_env->bareWindow->resize(kWidth, kHeight);
    QQmlComponent bare(g_env->engine.get());
    bare.setData("import QtQuick\n"
                 "Item { required property var titles; property bool first: true\n"
                 " ListView { objectName: \"bareList\"; x: 60; width: 300; height: parent.height\n"
                 "  visible: parent.first; model: parent.titles\n"
                 "  delegate: Text { required property string display\n"
                 "   width: ListView.view.width; height: 70; text: display\n"
                 "   textFormat: Text.PlainText } }\n"
                 " Rectangle { objectName: \"barePanel\"; x: 60; width: parent.width - 60\n"
                 "  height: parent.height; visible: !parent.first; color: \"white\"\n"
                 "  Text { text: \"Contacts\" } } }",
        QUrl(QStringLiteral("qrc:/bench/BareSwitch.qml")));
    g_env->bareRoot = qobject_cast<QQuickItem*>(bare.createWithInitialProperties(
        { { QStringLiteral("titles"), QVariant::fromValue(&g_env->titles) } }));
    if (!g_env->bareRoot) {
        std::fprintf(stderr, "%s\n", qPrintable(bare.errorString()));
        std::abort();
    }
    g_env->bareRoot->setParentItem(g_env->bareWindow->contentItem());
    g_env->bareRoot->setSize(QSizeF(kWidth, kHeight));
    g_env->bareWindow->show();
    QQuickItem* bareList = findNamed(g_env->bareRoot, QStringLiteral("bareList"));
    renderUntil(*g_env->bareWindow,
        [bareList] { return bareList->property("count").toInt() == kConversations; });
    bareList->setProperty("contentY", kScrolled);
    renderUntil(*g_env->bareWindow, [] { return true; });
}

void BM_BareSwitch(benchmark::State& state)
{
    QQuickWindow& window = *g_env->bareWindow;
    QQuickItem* root = g_env->bareRoot;
    QQuickItem* list = findNamed(root, QStringLiteral("bareList"));
    double total = 0;
    for (auto _ : state) {
        root->setProperty("first", false);
        renderUntil(window, [list] { return !list->isVisible(); });
        int frames = 0;
        const double s = changeToFrame(
            window, [root] { root->setProperty("first", true); },
            [list] {
                return list->isVisible() && list->property("contentY").toReal() == kScrolled;
            },
            frames);
        state.SetIterationTime(s);
        total += s;
    }
    dumpCounted("bare");
    seconds()["bare"] = total / double(state.iterations());
}

// The home's own frame of the same picture: the cover over the body goes, and the frame
// repaints the list column and the chat as they are, with no tab change.
void BM_Repaint(benchmark::State& state)
{
    QQuickWindow& window = *g_env->window;
    QQuickItem* cover = g_env->cover;
    double total = 0;
    for (auto _ : state) {
        cover->setVisible(true);
        settle(window, [] { return true; });
        int frames = 0;
        const double s = changeToFrame(
            window, [cover] { cover->setVisible(false); }, [] { return listShown(); }, frames);
        state.SetIterationTime(s);
        total += s;
    }
    dumpCounted("repaint");
    seconds()["repaint"] = total / double(state.iterations());
}

bool g_kept = true;
int g_frames = 0;

void BM_BackToMessages(benchmark::State& state)
{
    QQuickWindow& window = *g_env->window;
    double total = 0;
    for (auto _ : state) {
        g_env->home->chooseRailTab(1, false);
        settle(window, contactsShown);
        int frames = 0;
        const double s = changeToFrame(
            window, [] { g_env->home->chooseRailTab(0, false); },
            [] {
                return g_env->list && g_env->list->isVisible() && !rowInView(g_env->list).isEmpty();
            },
            frames);
        g_frames = std::max(g_frames, frames);
        g_kept = g_kept && listShown()
            && findNamed(g_env->root, QStringLiteral("conversationList")) == g_env->list.data()
            && g_env->chat
            && g_env->chat->property("item").value<QObject*>()->property("conversationId")
                == g_env->openId;
        state.SetIterationTime(s);
        total += s;
    }
    dumpCounted("back");
    seconds()["back"] = total / double(state.iterations());
}

} // namespace

BENCHMARK(BM_BareSwitch)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(iterations(40));
BENCHMARK(BM_Repaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations(40));
BENCHMARK(BM_BackToMessages)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(iterations(40));

int main(int argc, char** argv)
{
    // The platform waits 5 ms before each frame asked for, from when it was asked: an ask
    // left by earlier work makes that wait end at any point of a run, and work waiting on
    // the event loop hides in it. Without it a run times the frame's work.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    setUp();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatio(
        "back to messages / bare frame (time to first frame)", "back", "bare", "goal: one frame");
    printRatio("back to messages / the home's repaint of the same picture", "back", "repaint",
        "what the tab change adds to drawing the section");
    std::printf("back to messages: %.2f ms, bare switch: %.2f ms, the home's repaint: %.2f ms; "
                "frames until the list showed: %d; list at its scroll position (y %.0f) with "
                "the chat open: %s\n",
        seconds()["back"] * 1000, seconds()["bare"] * 1000, seconds()["repaint"] * 1000, g_frames,
        g_env->keptY, g_kept ? "yes" : "no");
    delete g_env->bareRoot;
    delete g_env->cover;
    delete g_env->root;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_env->bareWindow.reset();
    g_env->window.reset();
    g_env->engine.reset();
    g_env->container.reset();
    delete g_env;
    return 0;
}
