// Showing the contact book of 5 000 friends and 500 groups: from building the page's
// controller (index letters and sections computed over the live friend list) to the first
// rendered frame of the page, beside a bare ListView over the same names from a plain list
// model. Offscreen.

#include "../common/find_named.h"
#include "../common/screen_times.h"
#include "../store_common/instructions.h"
#include "composition/services/services.h"

#include "core/config/app_config.h"
#include "core/i18n/app_i18n.h"
#include "core/router/app_router.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/util/service_container.h"
#include "data/db/contact_dao.h"
#include "data/model/user_info.h"
#include "data/repo/contact_repository.h"
#include "data/store/session_store.h"
#include "domain/contacts/contact_lists.h"
#include "domain/contacts/pending_apply_count.h"
#include "features/contacts/contacts_controller.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSslConfiguration>
#include <QStringListModel>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <optional>

Q_IMPORT_QML_PLUGIN(Vantorell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vantorell_ContactsPlugin)

using namespace vt;
using namespace vt::bench;

namespace {

constexpr int kFriends = 5000;
constexpr int kGroups = 500;

// A name the way people's names spread over the alphabet, some without a Latin letter.
QString nameOf(int i)
{
    static const char* const syllables[]
        = { "an", "bo", "chen", "da", "fei", "guo", "hui", "jia", "kai", "li", "ming", "na", "ou",
              "ping", "qin", "rui", "shu", "tian", "wei", "xin", "yu", "zhang" };
    const QString py = QString::fromLatin1(syllables[i % 22])
        + QString::fromLatin1(syllables[(i / 22) % 22]) + QString::number(i);
    return py;
}

// Creates `component` in the window and waits for the first frame rendered after the list
// named "contactList" holds delegates. Adds the run, from before `make`, to `totals` (when
// given: a warm-up open leaves them and the instruction counts alone) and returns its wall
// seconds.
double openAndRender(
    QQuickWindow& window, const std::function<QObject*()>& make, RunTotals* totals = nullptr)
{
    const RunTimer run;
    std::optional<Counted> counted;
    if (totals) {
        counted.emplace();
    }
    auto* item = qobject_cast<QQuickItem*>(make());
    item->setParentItem(window.contentItem());
    item->setSize(window.size());
    QEventLoop loop;
    bool ready = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (ready) {
            loop.quit();
            return;
        }
        QQuickItem* list = findNamed(item, QStringLiteral("contactList"));
        if (list && list->property("count").toInt() > 0) {
            ready = true;
        }
        window.update();
    });
    QTimer::singleShot(0, &window, [&window] { window.update(); });
    loop.exec();
    const double seconds = totals ? totals->add(run) : run.wall();
    counted.reset();
    delete item;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return seconds;
}

struct Env {
    QTemporaryDir dir;
    std::unique_ptr<CredentialStore> prefs;
    std::unique_ptr<ServiceContainer> container;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    QStringList names;
};
Env* g_env = nullptr;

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
    // Nothing answers there: the page's sync and badge request fail quietly after the frame.
    c.override<AppConfig>(std::make_unique<AppConfig>(QStringLiteral("127.0.0.1:9"), QString()));
    c.override<AppDatabase>(std::make_unique<AppDatabase>(g_env->dir.path()));
    c.get<AppI18n>().loadNow(QStringLiteral("en"));
    c.get<SessionStore>().applyLogin(
        UserInfo::fromJson(QJsonObject { { QStringLiteral("user_id"), QStringLiteral("u1") } }),
        QStringLiteral("bench-token"));
    // The server's list entries, as the sync reads them.
    const auto entry = [](const QString& id, const QString& name, int isGroup,
                           const QString& namePy, int online, int role) {
        return QJsonDocument(
            QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("displayName"), name },
                { QStringLiteral("is_group"), isGroup }, { QStringLiteral("name_py"), namePy },
                { QStringLiteral("is_online"), online }, { QStringLiteral("role"), role } })
            .toJson(QJsonDocument::Compact);
    };
    QList<QByteArray> friends;
    for (int i = 0; i < kFriends; ++i) {
        // One in ten has a Chinese name only: the "#" section.
        const bool latin = i % 10 != 0;
        const QString name = latin ? nameOf(i) : QStringLiteral("张三%1").arg(i);
        friends << entry(QStringLiteral("u%1").arg(i), name, 0, latin ? name.toLower() : QString(),
            i % 3 == 0 ? 1 : 0, 0);
    }
    QList<QByteArray> groups;
    for (int i = 0; i < kGroups; ++i) {
        groups << entry(QStringLiteral("group-%1").arg(i), nameOf(i * 7), 1, {}, 0, 3);
    }
    ContactDao dao(c.get<AppDatabase>());
    wait(dao.syncContactTexts(friends, ContactRepository::friendKinds()));
    wait(dao.syncContactTexts(groups, ContactRepository::groupKinds()));
    // The live lists as a running engine holds them: loaded once, shared by every page.
    ContactLists& lists = c.get<ContactLists>();
    QEventLoop loaded;
    QObject::connect(
        &lists.friends(), &ContactListModel::loadedChanged, &loaded, &QEventLoop::quit);
    if (!lists.friends().loaded()) {
        loaded.exec();
    }
    for (const Contact& f : lists.friends().contacts()) {
        g_env->names << f.title();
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

void BM_ContactsPage(benchmark::State& state)
{
    QQmlComponent component(g_env->engine.get(),
        QUrl(QStringLiteral("qrc:/qt/qml/Vantorell/Contacts/ContactsPage.qml")));
    ServiceContainer& c = *g_env->container;
    const auto make = [&]() -> QObject* {
        auto* controller = new ContactsController(c.get<ContactLists>(), c.get<PendingApplyCount>(),
            c.get<ContactRepository>(), c.get<SessionStore>(), c.get<AppRouter>());
        QObject* page = component.createWithInitialProperties(
            { { QStringLiteral("controller"), QVariant::fromValue(controller) } });
        controller->setParent(page);
        return page;
    };
    // Once before the runs: what the process's first page alone pays (its fonts, its
    // components) is no part of showing the contacts.
    openAndRender(*g_env->window, make);
    RunTotals totals;
    for (auto _ : state) {
        state.SetIterationTime(openAndRender(*g_env->window, make, &totals));
    }
    dumpCounted("contacts");
    totals.keepAs("contacts");
}

void BM_BareList(benchmark::State& state)
{
    QQmlComponent component(g_env->engine.get());
    component.setData("import QtQuick\n"
                      "Item { required property var names\n"
                      " ListView { objectName: \"contactList\"; anchors.fill: parent\n"
                      "  model: parent.names\n"
                      "  delegate: Text { required property string display\n"
                      "   width: ListView.view.width; height: 48; text: display\n"
                      "   textFormat: Text.PlainText } } }",
        QUrl(QStringLiteral("qrc:/bench/BareList.qml")));
    const auto make = [&]() -> QObject* {
        // The same names, put into a plain model as part of the work.
        auto* model = new QStringListModel(g_env->names);
        QObject* page = component.createWithInitialProperties(
            { { QStringLiteral("names"), QVariant::fromValue(model) } });
        model->setParent(page);
        return page;
    };
    // Once before the runs, as the page's.
    openAndRender(*g_env->window, make);
    RunTotals totals;
    for (auto _ : state) {
        state.SetIterationTime(openAndRender(*g_env->window, make, &totals));
    }
    dumpCounted("bare");
    totals.keepAs("bare");
}

} // namespace

BENCHMARK(BM_BareList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations(40));
BENCHMARK(BM_ContactsPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(iterations(40));

int main(int argc, char** argv)
{
    noFrameWait();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    setUp();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTimes(
        "contacts page / bare list (sections and first frame)", "contacts", "bare", "goal <= 1.5");
    g_env->window.reset();
    g_env->engine.reset();
    g_env->container.reset();
    delete g_env;
    return 0;
}
