// The music home page's first frame with a cached home (banners, daily, hot, sheets and
// singers; 40 different covers already in the engine's image cache), beside a bare ListView of
// the same titles and pictures, offscreen in a music window made 1280 × 800 (the page in the
// window's centred column, as wide as the window first opens). Both count as shown at the
// first frame in which every picture they have made has loaded.

#include "../common/screen_times.h"
#include "composition/features.h"
#include "composition/services/services.h"

#include "core/channel/messenger.h"
#include "core/i18n/app_i18n.h"
#include "core/router/app_router.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/util/service_container.h"
#include "data/repo/tunora_home_repository.h"
#include "data/repo/tunora_repository.h"
#include "domain/window/desktop_window_args.h"
#include "features/tunora/tunora_home_page_controller.h"
#include "features/tunora/tunora_player_view.h"

#include "loopback_backend.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

using namespace vt;
using namespace vt::bench;

namespace {

// The three counts add up to the 40 covers. The loop in setUp serves that many and benchHome uses
// up exactly that many, so a picture added to one must be added to the other.
constexpr int kBanners = 5;
constexpr int kSheets = 20;
constexpr int kSingers = 15;

// What all the benchmarks share, built once by setUp. The window, engine and container are taken
// down by main in that order, before the rest is deleted.
struct Env {
    QTemporaryDir dir;
    vt::test::LoopbackBackend backend;
    std::unique_ptr<CredentialStore> prefs;
    std::unique_ptr<ServiceContainer> container;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    // Where both showings go: the music window's shell, measuring as the window first opens.
    QQuickItem* host = nullptr;
    QStringList covers;
    QStringList titles;
};
// Valid from setUp to the end of main; every helper below relies on it.
Env* g_env = nullptr;

// Every picture item made under `item` ("Image" or a music cover) with an address has loaded.
void pictures(QQuickItem* item, int& made, int& loaded)
{
    // Goes through the visual tree depth first, `item` included. The class is matched by name
    // because QQuickImage is not part of Qt's public API. An image without an address is not
    // counted, as it has nothing to load.
    if (item->inherits("QQuickImage")) {
        const QString source = item->property("source").toUrl().toString();
        if (!source.isEmpty()) {
            ++made;
            loaded += item->property("status").toInt() == 1 ? 1 : 0; // Image.Ready
        }
    }
    for (QQuickItem* child : item->childItems()) {
        pictures(child, made, loaded);
    }
}

bool allLoaded(QQuickItem* item)
{
    int made = 0;
    int loaded = 0;
    pictures(item, made, loaded);
    // Without the first test, a tree that has made no pictures yet would pass as 0 == 0. With 12
    // made and 11 loaded it is still false.
    return made > 0 && made == loaded;
}

// Keeps the window rendering, each swapped frame asking for the next, until `ready` holds. It has
// no time limit.
void renderUntil(QQuickWindow& window, const std::function<bool()>& ready)
{
    QEventLoop loop;
    bool seen = false;
    // With the loop as context the connection ends when this function returns, so the captured
    // references cannot outlive their locals.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        // Quits one frame after `ready` first held: the frame swapped just then may have been
        // drawn before the last picture came in, while the next one is sure to show it. With
        // anyFrame this means the second swap ends the wait.
        if (seen) {
            loop.quit();
            return;
        }
        seen = ready();
        window.update();
    });
    // Posted, so the first frame is asked for once the loop is running.
    QTimer::singleShot(0, &window, [&window] { window.update(); });
    loop.exec();
}

TunoraHome benchHome()
{
    TunoraHome home;
    int picture = 0;
    // Hands out the covers in order: 0 to 4 to the banners, 5 to 24 to the sheets and 25 to 39 to
    // the singers. The titles in setUp are gathered in the same order, which pairs title and
    // picture in the bare list.
    const auto next = [&] { return g_env->covers.at(picture++); };
    for (int i = 0; i < kBanners; ++i) {
        TunoraBanner b;
        b.bannerImg = next();
        b.bannerTitle = QStringLiteral("Banner %1").arg(i);
        home.banners << b;
    }
    for (int i = 0; i < 10; ++i) {
        TunoraSong s;
        s.songId = 1000 + i;
        s.songName = QStringLiteral("Song %1").arg(i);
        s.singerName = QStringLiteral("Singer %1").arg(i % 4);
        // Songs 0 to 4 are the daily ones and 5 to 9 the hot ones. They are given no picture, so
        // they take nothing from the covers.
        s.audioLink = QStringLiteral("https://127.0.0.1:9/a.ogg");
        (i < 5 ? home.daily : home.hot) << s;
    }
    for (int i = 0; i < kSheets; ++i) {
        TunoraSongSheet sheet;
        sheet.songSheetId = 300 + i;
        sheet.songSheetName = QStringLiteral("Sheet %1 for a long afternoon").arg(i);
        sheet.songSheetCoverImage = next();
        home.sheets << sheet;
    }
    for (int i = 0; i < kSingers; ++i) {
        TunoraSinger singer;
        singer.singerId = 100 + i;
        singer.singerName = QStringLiteral("Singer %1").arg(i);
        singer.avatar = next();
        home.singers << singer;
    }
    return home;
}

// Needs the QGuiApplication, since it makes a window and a QML engine. Any failure aborts, as
// timings from a half-built environment would mean nothing.
void setUp()
{
    g_env = new Env;
    if (!g_env->backend.start()) {
        std::abort();
    }
    qputenv("VANTORELL_CA_FILE", g_env->backend.caFile().toUtf8());
    // Nothing answers there: the home's loads fail and the cached home stays.
    qputenv("VANTORELL_TUNORA_URL", "https://127.0.0.1:9");
    for (int i = 0; i < kBanners + kSheets + kSingers; ++i) {
        const QString path = QStringLiteral("/bench/cover-%1.jpg").arg(i);
        // Forty addresses share six picture files: cover 7 is song-1002.jpg, since 7 % 6 is 1.
        QFile picture(QStringLiteral(":/vantorell-backend/music/song-%1.jpg").arg(1001 + i % 6));
        if (!picture.open(QIODevice::ReadOnly)) {
            std::abort();
        }
        g_env->backend.serveFile(path, picture.readAll(), "image/jpeg");
        g_env->covers << g_env->backend.apiBase() + path;
    }
    g_env->prefs = std::make_unique<CredentialStore>(
        CredentialStore::Options { QDir(g_env->dir.path()).filePath(QStringLiteral("prefs.ini")),
            std::make_shared<MemoryVault>() });
    wait(g_env->prefs->open());
    g_env->container = std::make_unique<ServiceContainer>();
    auto& c = *g_env->container;
    registerServices(c);
    registerTunoraServices(c);
    // The container gets a bare pointer; Env owns the store and keeps it until after the container
    // is gone.
    c.provide<CredentialStore>(g_env->prefs.get());
    // The engine's end of the host channels, as every engine has one (no host answers).
    c.provide<MessengerEnd>((new Messenger(g_env->container.get()))->app());
    c.get<AppI18n>().loadNow(QStringLiteral("en"));
    const TunoraHome home = benchHome();
    // Waited for, so that the home is stored before the first page is shown.
    wait(c.get<TunoraRepository>().saveHome(home));
    // Same order as benchHome hands out the covers: banners, sheets, singers.
    for (const TunoraBanner& b : home.banners) {
        g_env->titles << b.bannerTitle;
    }
    for (const TunoraSongSheet& s : home.sheets) {
        g_env->titles << s.songSheetName;
    }
    for (const TunoraSinger& s : home.singers) {
        g_env->titles << s.singerName;
    }
    g_env->engine = std::make_unique<QQmlEngine>();
    g_env->engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    c.attachTo(g_env->engine.get());
    installNetImages(*g_env->engine, c);
    g_env->window = std::make_unique<QQuickWindow>();
    g_env->window->resize(1280, 800);
    // Shown here, once, so that no run pays for creating the window.
    g_env->window->show();
    QQmlComponent host(g_env->engine.get());
    host.setData("import QtQuick\nimport Vantorell.Ui\nItem { required property real scopeWidth\n"
                 " Rpx.scope: true; Rpx.reportedWidth: scopeWidth }",
        QUrl(QStringLiteral("qrc:/bench/Host.qml")));
    // A required property has to be given at creation; without it the component yields no object.
    g_env->host = qobject_cast<QQuickItem*>(host.createWithInitialProperties(
        { { QStringLiteral("scopeWidth"), windowSizeOf(DesktopWindowKind::tunora).width() } }));
    if (!g_env->host) {
        std::fprintf(stderr, "%s\n", qPrintable(host.errorString()));
        std::abort();
    }
    g_env->host->setParentItem(g_env->window->contentItem());
    const qreal column = windowSizeOf(DesktopWindowKind::tunora).width();
    g_env->host->setSize(QSizeF(column, g_env->window->height()));
    // Rounded so that the column starts on a whole pixel: one 1001 wide would sit at 140, not
    // 139.5.
    g_env->host->setX(std::round((g_env->window->width() - column) / 2));
}

// Made on first use and kept, so the timed runs measure creating the page and not compiling it;
// the untimed showing before them pays for that. A qrc address loads synchronously, so errors are
// known right away.
QQmlComponent* homeComponent()
{
    static QQmlComponent* component = [] {
        auto* made = new QQmlComponent(g_env->engine.get(),
            QUrl(QStringLiteral("qrc:/qt/qml/Vantorell/Tunora/TunoraHomePage.qml")));
        if (made->isError()) {
            std::fprintf(stderr, "%s\n", qPrintable(made->errorString()));
            std::abort();
        }
        return made;
    }();
    return component;
}

QQuickItem* showHome()
{
    auto& c = *g_env->container;
    // A new controller for each showing, so no run starts with the state of an earlier one.
    auto* controller = new TunoraHomePageController({ c.get<TunoraHomeRepository>(),
        c.get<TunoraPlayerView>(), c.get<TunoraRepository>(), c.get<AppRouter>() });
    auto* item = qobject_cast<QQuickItem*>(homeComponent()->createWithInitialProperties(
        { { QStringLiteral("controller"), QVariant::fromValue(controller) } }));
    // The page owns its controller from here, so drop() deletes both. It cannot be done sooner
    // because the controller has to exist before the page is created.
    controller->setParent(item);
    // Until it has a parent in the window's item tree, the page is not drawn.
    item->setParentItem(g_env->host);
    item->setSize(g_env->host->size());
    return item;
}

// The ListView makes delegates only for the rows in or near view: 800 / 90 is 8.9, so about nine
// of the 40 rows are visible. allLoaded therefore waits for the pictures of the rows made, not for
// all 40.
QQmlComponent* bareComponent()
{
    static QQmlComponent* component = [] {
        auto* made = new QQmlComponent(g_env->engine.get());
        made->setData("import QtQuick\nimport Vantorell.Ui\n"
                      "Item { required property var rows\n"
                      " ListView { anchors.fill: parent; model: parent.rows\n"
                      "  delegate: Row { required property var modelData; height: 90; spacing: 10\n"
                      "   Image { width: 80; height: 80; asynchronous: true\n"
                      "    sourceSize.width: 80; sourceSize.height: 80\n"
                      "    source: NetImage.source(parent.modelData.picture) }\n"
                      "   Text { text: parent.modelData.title; textFormat: Text.PlainText } } } }",
            QUrl(QStringLiteral("qrc:/bench/BareList.qml")));
        if (made->isError()) {
            std::fprintf(stderr, "%s\n", qPrintable(made->errorString()));
            std::abort();
        }
        return made;
    }();
    return component;
}

QQuickItem* showBare()
{
    QVariantList rows;
    for (int i = 0; i < g_env->covers.size(); ++i) {
        // Row i pairs title i with cover i, which holds as long as both lists are filled in the
        // same order.
        rows << QVariantMap { { QStringLiteral("title"), g_env->titles.value(i) },
            { QStringLiteral("picture"), g_env->covers.at(i) } };
    }
    auto* item = qobject_cast<QQuickItem*>(
        bareComponent()->createWithInitialProperties({ { QStringLiteral("rows"), rows } }));
    item->setParentItem(g_env->host);
    item->setSize(g_env->host->size());
    return item;
}

// Objects released with deleteLater during the teardown are deleted here as well, so that they do
// not fall into the next timed run.
void drop(QQuickItem* item)
{
    delete item;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Has the signature of allLoaded so that it can be passed as `ready`; the first swapped frame
// satisfies it.
bool anyFrame(QQuickItem*)
{
    return true;
}

// One untimed showing of `show` to the first frame where `ready` holds.
void showOnce(QQuickItem* (*show)(), bool (*ready)(QQuickItem*))
{
    QQuickItem* item = show();
    renderUntil(*g_env->window, [item, ready] { return ready(item); });
    drop(item);
}

// Timed showings of `show` to the first frame where `ready` holds, kept under `name`.
void timeShowings(benchmark::State& state, QQuickItem* (*show)(), bool (*ready)(QQuickItem*),
    const std::string& name)
{
    RunTotals totals;
    for (auto _ : state) {
        // Started before show(), so creating the items is part of the time.
        const RunTimer run;
        QQuickItem* item = show();
        renderUntil(*g_env->window, [item, ready] { return ready(item); });
        // The time is taken before drop(), which keeps the teardown out of it.
        state.SetIterationTime(totals.add(run));
        drop(item);
    }
    // The name is the key by which printTimes finds these runs in main, so both places must spell
    // it alike.
    totals.keepAs(name);
}

// Each side is shown once before its runs: the first showing fetches every picture into the
// image cache.
void BM_HomeFirstFrame(benchmark::State& state)
{
    showOnce(&showHome, &allLoaded);
    timeShowings(state, &showHome, &allLoaded, "home");
}

void BM_BareFirstFrame(benchmark::State& state)
{
    showOnce(&showBare, &allLoaded);
    timeShowings(state, &showBare, &allLoaded, "bare");
}

// The same showings to their first rendered frame, pictures loaded or not. Each side is shown
// once before its runs: what the process's first showing alone pays (its fonts, its
// components) is no part of either.
void BM_HomeLayoutFrame(benchmark::State& state)
{
    showOnce(&showHome, &anyFrame);
    timeShowings(state, &showHome, &anyFrame, "homeLayout");
}

void BM_BareLayoutFrame(benchmark::State& state)
{
    showOnce(&showBare, &anyFrame);
    timeShowings(state, &showBare, &anyFrame, "bareLayout");
}

} // namespace

// UseManualTime makes the library report the times given to SetIterationTime. The count is fixed,
// so both sides of a comparison have the same 20 runs. The benchmarks run in the order they are
// registered.
BENCHMARK(BM_BareLayoutFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_HomeLayoutFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BareFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_HomeFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    noFrameWait();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    setUp();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Comes after the runs, which fill in the totals it compares.
    printTimes("music home / bare list (first frame, cached home, covers from the local cache)",
        "home", "bare", "goal <= 2");
    printTimes("music home / bare list (first rendered frame, pictures loaded or not)",
        "homeLayout", "bareLayout", "for reference");
    // The order matters: the window goes before the engine whose items it shows, and the engine
    // before the container attached to it. The preferences go last, with Env, because the
    // container points to them.
    g_env->window.reset();
    g_env->engine.reset();
    g_env->container.reset();
    delete g_env;
    return 0;
}
