// Opening a conversation's chat page: from asking for the page (the route's page, its
// controller built by the factory over the engine's services) to the first rendered frame
// that shows its first window of bubbles, in a database of 1 000 000 messages, beside a bare
// ListView showing the same number of texts from a plain list model. Offscreen.

#include "../common/find_named.h"
#include "../common/screen_times.h"
#include "../store_common/instructions.h"
#include "composition/services/services.h"

#include "composition/chat_pages.h"
#include "core/config/app_config.h"
#include "core/i18n/app_i18n.h"
#include "core/media/net_image_provider.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/ui/dialogs.h"
#include "core/util/service_container.h"
#include "data/db/conversation_dao.h"
#include "data/model/user_info.h"
#include "data/store/session_store.h"
#include "domain/report/report_opener.h"
#include "features/report/report_sheets.h"
#include "features/report/report_submitter.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringListModel>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

using namespace vt;
using namespace vt::bench;

namespace {

constexpr int kConversations = 1000;
// VT_CHAT_OPEN_PER_CONVERSATION seeds fewer, for a run under callgrind.
const int kPerConversation = qEnvironmentVariableIsSet("VT_CHAT_OPEN_PER_CONVERSATION")
    ? qEnvironmentVariableIntValue("VT_CHAT_OPEN_PER_CONVERSATION")
    : 1000;
// The page's first window.
constexpr int kWindow = 20;
const QString kAvatar = QStringLiteral("https://127.0.0.1:9/avatar.png");

QTemporaryDir* g_dir = nullptr;

void buildDatabase()
{
    g_dir = new QTemporaryDir;
    sqlite3* db = openRaw(makeSchema(g_dir->path()));
    {
        RawInserter inserter(db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        qint64 serial = 0;
        const qint64 t0 = 1'600'000'000'000;
        for (int i = 0; i < kPerConversation; ++i) {
            for (int c = 0; c < kConversations; ++c) {
                ++serial;
                DbMessagesCompanion row = sample(c, serial, t0 + serial * 10).toCompanion();
                // On the loopback, where nothing answers: the senders' pictures fail at once,
                // with no host looked up outside.
                row.fromUserAvatar = kAvatar;
                inserter.insert(row);
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

// Items and the other objects they hold (pointer handlers, timers, ...) under `item`.
int objectsUnder(QQuickItem* item)
{
    int count = 1;
    for (QObject* child : item->children()) {
        if (!qobject_cast<QQuickItem*>(child)) {
            ++count;
        }
    }
    for (QQuickItem* child : item->childItems()) {
        count += objectsUnder(child);
    }
    return count;
}

// The mean number of objects per delegate the list shows.
double objectsPerRow(QQuickItem* list)
{
    auto* content = list->property("contentItem").value<QQuickItem*>();
    int rows = 0;
    int objects = 0;
    for (QQuickItem* row : content->childItems()) {
        if (row->isVisible()) {
            ++rows;
            objects += objectsUnder(row);
        }
    }
    return rows > 0 ? double(objects) / rows : 0.0;
}

// Creates `component` in the window and waits for the first frame rendered after the list
// named "messageList" holds `rows` delegates. Adds the run to `totals` (when given: a
// warm-up open leaves them and the instruction counts alone) and returns its wall seconds;
// `perRow`, when given, gets the mean number of objects per shown row.
double openAndRender(QQuickWindow& window, QQmlComponent& component, QQmlContext* context,
    const QVariantMap& properties, int rows, RunTotals* totals, double* perRow = nullptr)
{
    if (!component.isReady()) {
        qFatal("%s", qPrintable(component.errorString()));
    }
    const RunTimer run;
    std::optional<Counted> counted;
    if (totals) {
        counted.emplace();
    }
    QObject* made = component.createWithInitialProperties(properties, context);
    auto* item = qobject_cast<QQuickItem*>(made);
    item->setParentItem(window.contentItem());
    item->setSize(window.size());
    QEventLoop loop;
    bool ready = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (ready) {
            loop.quit();
            return;
        }
        QQuickItem* list = findNamed(item, QStringLiteral("messageList"));
        if (list && list->property("count").toInt() >= rows) {
            // Its delegates are laid out in the next frame's polish; that frame shows them.
            ready = true;
        }
        window.update();
    });
    QTimer::singleShot(0, &window, [&window] { window.update(); });
    loop.exec();
    const double seconds = totals ? totals->add(run) : run.wall();
    counted.reset();
    if (perRow) {
        *perRow = objectsPerRow(findNamed(item, QStringLiteral("messageList")));
    }
    delete item;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return seconds;
}

struct Env {
    std::unique_ptr<CredentialStore> prefs;
    std::unique_ptr<ServiceContainer> container;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
};
Env* g_env = nullptr;

void setUp()
{
    g_env = new Env;
    g_env->prefs = std::make_unique<CredentialStore>(
        CredentialStore::Options { QDir(g_dir->path()).filePath(QStringLiteral("prefs.ini")),
            std::make_shared<MemoryVault>() });
    wait(g_env->prefs->open());
    g_env->container = std::make_unique<ServiceContainer>();
    auto& c = *g_env->container;
    registerServices(c);
    c.provide<CredentialStore>(g_env->prefs.get());
    // Nothing answers there: the page's server refresh fails quietly after the frame.
    c.override<AppConfig>(std::make_unique<AppConfig>(QStringLiteral("127.0.0.1:9"), QString()));
    c.override<AppDatabase>(std::make_unique<AppDatabase>(g_dir->path()));
    c.get<AppI18n>().loadNow(QStringLiteral("en"));
    c.factory<ReportOpener>([](ServiceContainer& s) {
        return std::make_unique<ReportSheets>(
            s.get<ReportSubmitter>(), s.get<Dialogs>(), s.get<AppI18n>());
    });
    c.get<SessionStore>().applyLogin(
        UserInfo::fromJson(QJsonObject { { QStringLiteral("user_id"), QStringLiteral("u1") } }),
        QStringLiteral("bench-token"));
    ConversationDao conversations(c.get<AppDatabase>());
    for (int i = 0; i < kConversations; ++i) {
        wait(conversations.upsertConversation(
            Conversation(QStringLiteral("c%1").arg(i), QStringLiteral("Conversation %1").arg(i), {},
                {}, 0, QStringLiteral("text"), 0, 0, 0, 0, 1, 0, 0, 0, {}, {})));
    }
    g_env->engine = std::make_unique<QQmlEngine>();
    g_env->engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    c.attachTo(g_env->engine.get());
    installNetImages(*g_env->engine, c);
    g_env->window = std::make_unique<QQuickWindow>();
    g_env->window->resize(420, 800);
    g_env->window->show();
}

void BM_ChatPage(benchmark::State& state)
{
    QQmlComponent component(g_env->engine.get());
    component.setData("import QtQuick\nimport Vantorell.Chat\nChatPage { }",
        QUrl(QStringLiteral("qrc:/bench/ChatOpen.qml")));
    int c = 0;
    RunTotals totals;
    double perRow = 0;
    {
        // Once before the runs: what the first page of the process alone pays (its fonts,
        // its components) is no part of opening a chat.
        auto owner = std::make_unique<QObject>();
        openAndRender(*g_env->window, component, nullptr,
            chatPageObjects(*g_env->container, QStringLiteral("c0"), false, owner.get()), kWindow,
            nullptr);
    }
    for (auto _ : state) {
        const QString id = QStringLiteral("c%1").arg(1 + (c++ % (kConversations - 1)));
        // The page's objects as the chat slot builds them, owned by one object per page.
        auto owner = std::make_unique<QObject>();
        const QVariantMap parts = chatPageObjects(*g_env->container, id, false, owner.get());
        state.SetIterationTime(openAndRender(*g_env->window, component, nullptr, parts, kWindow,
            &totals, c == 1 ? &perRow : nullptr));
    }
    dumpCounted("chat");
    totals.keepAs("chat");
    std::printf("objects per shown row: %.1f\n", perRow);
}

void BM_BareList(benchmark::State& state)
{
    // The same texts, read beforehand into a plain model.
    QStringList texts;
    for (int i = 0; i < kWindow; ++i) {
        texts << QStringLiteral("message number %1 with some text").arg(i);
    }
    QStringListModel model(texts);
    QQmlComponent component(g_env->engine.get());
    component.setData("import QtQuick\n"
                      "Item { required property var texts\n"
                      " ListView { objectName: \"messageList\"; anchors.fill: parent\n"
                      "  verticalLayoutDirection: ListView.BottomToTop; model: parent.texts\n"
                      "  delegate: Text { required property string display\n"
                      "   width: ListView.view.width; height: 60; text: display\n"
                      "   textFormat: Text.PlainText } } }",
        QUrl(QStringLiteral("qrc:/bench/BareList.qml")));
    // Once before the runs, as the chat page's: the font lookup of the process's first text.
    openAndRender(*g_env->window, component, nullptr,
        { { QStringLiteral("texts"), QVariant::fromValue(&model) } }, kWindow, nullptr);
    RunTotals totals;
    for (auto _ : state) {
        state.SetIterationTime(openAndRender(*g_env->window, component, nullptr,
            { { QStringLiteral("texts"), QVariant::fromValue(&model) } }, kWindow, &totals));
    }
    dumpCounted("bare");
    totals.keepAs("bare");
}

} // namespace

BENCHMARK(BM_BareList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations(40));
BENCHMARK(BM_ChatPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations(40));

int main(int argc, char** argv)
{
    noFrameWait();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const auto start = std::chrono::steady_clock::now();
    buildDatabase();
    std::printf("built 1M-row database in %.1f s\n",
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    setUp();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTimes("chat page open / bare list (time to first frame)", "chat", "bare", "goal <= 1.25");
    g_env->window.reset();
    g_env->engine.reset();
    g_env->container.reset();
    delete g_env;
    delete g_dir;
    return 0;
}
