// The conversation list over 10 000 stored conversations, beside a bare ListView over a plain
// model of the same 10 000 titles, offscreen:
// - showing the list (the page made with its controller by the feature's factory, the
//   store's visible list already read, as the home badge keeps it) to its first rendered
//   frame;
// - one incoming message for the last conversation: from the end of the database commit to
//   the first rendered frame that shows the row at the top, against a move in the plain
//   model to its frame. The commit itself is reported beside it. Under bench/instructions.sh
//   both moves are counted ("listMove", "bareMove"); the list's store work on the database
//   thread runs outside the count, so the wall times say the whole of it.

#include "../common/find_named.h"
#include "../common/screen_times.h"
#include "../store_common/instructions.h"
#include "composition/feature_services.h"
#include "composition/services/services.h"

#include "core/config/app_config.h"
#include "core/i18n/app_i18n.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/util/service_container.h"
#include "data/db/conversation_dao.h"
#include "data/model/user_info.h"
#include "data/store/session_store.h"
#include "domain/chat_repo/visible_conversations.h"
#include "features/conversations/conversation_list_controller.h"
#include "features/conversations/conversation_list_model.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSslConfiguration>
#include <QStringListModel>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

using namespace vt;
using namespace vt::bench;

namespace {

constexpr int kConversations = 10'000;
constexpr qint64 kT0 = 1'600'000'000'000;

using Steady = std::chrono::steady_clock;

double since(Steady::time_point start)
{
    return std::chrono::duration<double>(Steady::now() - start).count();
}

// Waits for the first frame rendered once `ready` holds (checked after each frame; the
// frame after the one where it first holds has laid the delegates out).
void renderUntil(QQuickWindow& window, const std::function<bool()>& ready)
{
    QEventLoop loop;
    bool seen = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (seen) {
            loop.quit();
            return;
        }
        seen = ready();
        window.update();
    });
    QTimer::singleShot(0, &window, [&window] { window.update(); });
    loop.exec();
}

struct Env {
    QTemporaryDir dir;
    std::unique_ptr<CredentialStore> prefs;
    std::unique_ptr<ServiceContainer> container;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
};
Env* g_env = nullptr;

Conversation conversationAt(int i, qint64 sendTime, const QString& text)
{
    return Conversation(QStringLiteral("c%1").arg(i), QStringLiteral("Conversation %1").arg(i), {},
        text, sendTime, QStringLiteral("text"), 0, i % 7, 0, 0, 1, 0, 0, 0, {}, {});
}

void setUp()
{
    g_env = new Env;
    g_env->prefs = std::make_unique<CredentialStore>(
        CredentialStore::Options { QDir(g_env->dir.path()).filePath(QStringLiteral("prefs.ini")),
            std::make_shared<MemoryVault>() });
    wait(g_env->prefs->open());
    g_env->container = std::make_unique<ServiceContainer>();
    auto& c = *g_env->container;
    registerServices(c);
    c.provide<CredentialStore>(g_env->prefs.get());
    // Nothing answers there: the list's first-frame refresh fails quietly after the frame.
    c.override<AppConfig>(std::make_unique<AppConfig>(QStringLiteral("127.0.0.1:9"), QString()));
    c.override<AppDatabase>(std::make_unique<AppDatabase>(g_env->dir.path()));
    c.get<AppI18n>().loadNow(QStringLiteral("en"));
    c.get<SessionStore>().applyLogin(
        UserInfo::fromJson(QJsonObject { { QStringLiteral("user_id"), QStringLiteral("u1") } }),
        QStringLiteral("bench-token"));
    QList<Conversation> rows;
    rows.reserve(kConversations);
    for (int i = 0; i < kConversations; ++i) {
        rows << conversationAt(i, kT0 - qint64(i) * 1000, QStringLiteral("last message %1").arg(i));
    }
    wait(ConversationDao(c.get<AppDatabase>()).syncConversations(rows));
    // The store's visible list, read once as the home badge reads it at start.
    auto& visible = c.get<VisibleConversations>();
    QEventLoop loop;
    QObject::connect(&visible, &VisibleConversations::changed, &loop, [&] {
        if (!visible.loading() && visible.conversations().size() == kConversations) {
            loop.quit();
        }
    });
    if (visible.conversations().size() != kConversations) {
        loop.exec();
    }
    // A signed-in client has made its TLS requests before any page shows: the one-time load
    // of the system's certificates (the page's first request after its frame asks for it) is
    // no part of a page's first frame.
    (void)QSslConfiguration::defaultConfiguration();
    g_env->engine = std::make_unique<QQmlEngine>();
    g_env->engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    c.attachTo(g_env->engine.get());
    g_env->window = std::make_unique<QQuickWindow>();
    g_env->window->resize(420, 800);
    g_env->window->show();
}

// The list page as the feature's factory makes it.
QQuickItem* showList(QQmlComponent& component, ConversationListController*& controller)
{
    controller = new ConversationListController(conversationListServices(*g_env->container), {});
    QObject* made = component.createWithInitialProperties(
        { { QStringLiteral("controller"), QVariant::fromValue(controller) } });
    auto* item = qobject_cast<QQuickItem*>(made);
    controller->setParent(item);
    item->setParentItem(g_env->window->contentItem());
    item->setSize(g_env->window->size());
    return item;
}

void drop(QQuickItem* item)
{
    delete item;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QQmlComponent* listComponent()
{
    static QQmlComponent* component = [] {
        auto* made = new QQmlComponent(g_env->engine.get(),
            QUrl(QStringLiteral("qrc:/qt/qml/Vantorell/Conversations/ConversationListPage.qml")));
        if (made->isError()) {
            std::fprintf(stderr, "%s\n", qPrintable(made->errorString()));
            std::abort();
        }
        return made;
    }();
    return component;
}

QStringListModel* bareModel()
{
    static QStringListModel* model = [] {
        QStringList titles;
        for (int i = 0; i < kConversations; ++i) {
            titles << QStringLiteral("Conversation %1").arg(i);
        }
        return new QStringListModel(titles);
    }();
    return model;
}

QQmlComponent* bareComponent()
{
    static QQmlComponent* component = [] {
        auto* made = new QQmlComponent(g_env->engine.get());
        made->setData("import QtQuick\n"
                      "Item { required property var titles\n"
                      " ListView { objectName: \"conversationList\"; anchors.fill: parent\n"
                      "  model: parent.titles\n"
                      "  delegate: Text { required property string display\n"
                      "   width: ListView.view.width; height: 70; text: display\n"
                      "   textFormat: Text.PlainText } } }",
            QUrl(QStringLiteral("qrc:/bench/BareList.qml")));
        return made;
    }();
    return component;
}

bool listShows(QQuickItem* item, int rows)
{
    QQuickItem* list = findNamed(item, QStringLiteral("conversationList"));
    return list && list->property("count").toInt() >= rows;
}

// Shows the list page to its first frame; the run goes into `totals` when given (a warm-up
// showing leaves them and the instruction counts alone).
double showListOnce(QQmlComponent& component, RunTotals* totals)
{
    const RunTimer run;
    QQuickItem* item = nullptr;
    {
        std::optional<Counted> counted;
        if (totals) {
            counted.emplace();
        }
        ConversationListController* controller = nullptr;
        item = showList(component, controller);
        renderUntil(*g_env->window, [item] { return listShows(item, kConversations); });
    }
    const double s = totals ? totals->add(run) : run.wall();
    drop(item);
    return s;
}

double showBareOnce(QQmlComponent& component, RunTotals* totals)
{
    const RunTimer run;
    QQuickItem* item = nullptr;
    {
        std::optional<Counted> counted;
        if (totals) {
            counted.emplace();
        }
        item = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            { { QStringLiteral("titles"), QVariant::fromValue(bareModel()) } }));
        item->setParentItem(g_env->window->contentItem());
        item->setSize(g_env->window->size());
        renderUntil(*g_env->window, [item] { return listShows(item, kConversations); });
    }
    const double s = totals ? totals->add(run) : run.wall();
    drop(item);
    return s;
}

void BM_ListFirstFrame(benchmark::State& state)
{
    // Compiled once, before the runs: the app compiles the page once per process.
    QQmlComponent* component = listComponent();
    // Shown once before the runs: what the process's first page alone pays (its fonts, its
    // components) is no part of showing the list.
    showListOnce(*component, nullptr);
    RunTotals totals;
    for (auto _ : state) {
        state.SetIterationTime(showListOnce(*component, &totals));
    }
    dumpCounted("list");
    totals.keepAs("list");
}

void BM_BareFirstFrame(benchmark::State& state)
{
    QQmlComponent* component = bareComponent();
    // Once before the runs, as the list's.
    showBareOnce(*component, nullptr);
    RunTotals totals;
    for (auto _ : state) {
        state.SetIterationTime(showBareOnce(*component, &totals));
    }
    dumpCounted("bare");
    totals.keepAs("bare");
}

// A message for the conversation at the bottom: it is written, then the time from the end of
// the commit to the frame that shows it on top is measured.
void BM_ListMove(benchmark::State& state)
{
    ConversationListController* controller = nullptr;
    QQuickItem* item = showList(*listComponent(), controller);
    renderUntil(*g_env->window, [item] { return listShows(item, kConversations); });
    ConversationDao dao(g_env->container->get<AppDatabase>());
    ConversationListModel* model = controller->model();
    qint64 sendTime = kT0 + 1000;
    RunTotals totals;
    double commits = 0;
    for (auto _ : state) {
        const int last = model->rowCount() - 1;
        const QString id
            = model->data(model->index(last), ConversationListModel::KeyRole).toString();
        const int n = id.mid(1).toInt();
        sendTime += 1000;
        const auto start = Steady::now();
        wait(dao.upsertConversation(conversationAt(n, sendTime, QStringLiteral("news"))));
        commits += since(start);
        const RunTimer run;
        {
            const Counted counted;
            renderUntil(*g_env->window, [model, id] {
                return model->data(model->index(0), ConversationListModel::KeyRole).toString()
                    == id;
            });
        }
        state.SetIterationTime(totals.add(run));
    }
    dumpCounted("listMove");
    // The list's own share: laying a list with one row moved over the 10 000 rows.
    QList<Conversation> rows = g_env->container->get<VisibleConversations>().conversations();
    const auto diffStart = Steady::now();
    constexpr int kDiffs = 20;
    for (int i = 0; i < kDiffs; ++i) {
        rows.move(rows.size() - 1, 0);
        model->setConversations(rows);
    }
    seconds()["diff"] = since(diffStart) / kDiffs;
    drop(item);
    totals.keepAs("listMove");
    seconds()["commit"] = commits / double(state.iterations());
}

void BM_BareMove(benchmark::State& state)
{
    auto* item = qobject_cast<QQuickItem*>(bareComponent()->createWithInitialProperties(
        { { QStringLiteral("titles"), QVariant::fromValue(bareModel()) } }));
    item->setParentItem(g_env->window->contentItem());
    item->setSize(g_env->window->size());
    QStringListModel* model = bareModel();
    renderUntil(*g_env->window, [item] { return listShows(item, kConversations); });
    RunTotals totals;
    for (auto _ : state) {
        const QString last = model->data(model->index(model->rowCount() - 1)).toString();
        const RunTimer run;
        {
            const Counted counted;
            model->moveRows({}, model->rowCount() - 1, 1, {}, 0);
            renderUntil(*g_env->window,
                [model, last] { return model->data(model->index(0)).toString() == last; });
        }
        state.SetIterationTime(totals.add(run));
    }
    dumpCounted("bareMove");
    drop(item);
    totals.keepAs("bareMove");
}

} // namespace

BENCHMARK(BM_BareFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(iterations(20));
BENCHMARK(BM_ListFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(iterations(20));
BENCHMARK(BM_BareMove)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations(40));
BENCHMARK(BM_ListMove)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations(40));

int main(int argc, char** argv)
{
    noFrameWait();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    setUp();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTimes(
        "conversation list / bare list (time to first frame)", "list", "bare", "goal <= 1.5");
    printTimes("list move after commit / bare move (time to the frame)", "listMove", "bareMove",
        "goal <= 1.5");
    std::printf("commit of one conversation row: %.2f ms; list move after it: %.2f ms; bare "
                "move: %.2f ms; the list model's diff of one move: %.2f ms\n",
        seconds()["commit"] * 1000, seconds()["listMove"] * 1000, seconds()["bareMove"] * 1000,
        seconds()["diff"] * 1000);
    g_env->window.reset();
    g_env->engine.reset();
    g_env->container.reset();
    delete g_env;
    return 0;
}
