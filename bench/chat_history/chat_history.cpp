// Scrolling up through a chat's stored history with the wheel held up, offscreen: the real
// chat page (its controller built over the engine's services, the server on the loopback with
// nothing older to give) from its newest rows until all 1 000 stored rows are in its list,
// beside a bare ListView of rows as tall that reads the same rows from the same store, 20 at a
// time, whenever it comes within 400 px of its oldest end. Both get the same wheel events.
// Reports rows brought into the list per second, and the ratio of the page's rate to the
// bare one.

#include "../common/find_named.h"
#include "../store_common/store_bench.h"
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
#include "data/db/message_dao.h"
#include "data/model/user_info.h"
#include "data/store/session_store.h"
#include "domain/report/report_opener.h"
#include "features/chat/chat_window_controller.h"
#include "features/report/report_sheets.h"
#include "features/report/report_submitter.h"
#include "loopback_backend.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringListModel>
#include <QTimer>
#include <QWheelEvent>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace vt;
using namespace vt::bench;

namespace {

constexpr int kRows = 1000;
constexpr int kStep = 20;
// A wheel held up fast: several notches per event, an event every few milliseconds, faster
// than either list can bring rows, so each list's own pace is what is measured.
constexpr int kWheelAngle = 120 * 8;
constexpr int kWheelEveryMs = 8;
constexpr qint64 kGiveUpMs = 120'000;
const QString kConversation = QStringLiteral("c0");
const QString kAvatar = QStringLiteral("https://127.0.0.1:9/avatar.png");

void buildDatabase(const QString& folder)
{
    sqlite3* db = openRaw(makeSchema(folder));
    RawInserter inserter(db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const qint64 t0 = 1'600'000'000'000;
    for (int i = 1; i <= kRows; ++i) {
        DbMessagesCompanion row = sample(0, i, t0 + i * 1000).toCompanion();
        row.fromUserAvatar = kAvatar;
        row.isRead = 1;
        inserter.insert(row);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// One wheel step up (towards the older rows) over the middle of the window, stamped `ms`.
void wheelUp(QQuickWindow& window, ulong ms)
{
    const QPointF at(window.width() / 2, window.height() / 2);
    QWheelEvent event(at, window.mapToGlobal(at), QPoint(), QPoint(0, kWheelAngle), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    event.setTimestamp(ms);
    QCoreApplication::sendEvent(&window, &event);
}

struct Run {
    double seconds = 0;
    int rows = 0;
    int wheels = 0;
    double rowHeight = 0; // mean, in px
};

// Holds the wheel up (one event every kWheelEveryMs) until `rows()` reaches kRows and
// `settled()`.
template <typename Rows, typename Settled>
Run wheelThrough(QQuickWindow& window, Rows rows, Settled settled)
{
    Run run;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer wheel;
    wheel.setInterval(kWheelEveryMs);
    QObject::connect(&wheel, &QTimer::timeout, &loop, [&] {
        if ((rows() >= kRows && settled()) || clock.elapsed() > kGiveUpMs) {
            loop.quit();
            return;
        }
        ++run.wheels;
        wheelUp(window, ulong(clock.elapsed()) + 1000);
        window.update();
    });
    wheel.start();
    loop.exec();
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.rows = rows();
    return run;
}

// Lets the item's first frames and the page's entry settle.
void settle(QQuickWindow& window, int frames)
{
    QEventLoop loop;
    int left = frames;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (--left <= 0) {
            loop.quit();
            return;
        }
        window.update();
    });
    window.update();
    loop.exec();
}

// Rows brought in per second, past the first window both lists open with.
double rate(const Run& run)
{
    return (run.rows - kStep) / run.seconds;
}

void report(const char* name, const Run& run)
{
    std::printf("%s: %d rows in %.2f s (%d wheel events): %.0f rows/s\n", name, run.rows - kStep,
        run.seconds, run.wheels, rate(run));
}

struct Env {
    QTemporaryDir dir;
    test::LoopbackBackend backend;
    std::unique_ptr<CredentialStore> prefs;
    std::unique_ptr<ServiceContainer> container;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
};

void setUp(Env& env)
{
    buildDatabase(env.dir.path());
    // Nothing older on the server: the page pages through the store alone.
    env.backend.setReply(
        QStringLiteral("/enterprise/im/getMessageList"), test::ScriptedReply::page({}, 0));
    env.backend.start();
    qputenv("VANTORELL_CA_FILE", env.backend.caFile().toUtf8());
    env.prefs = std::make_unique<CredentialStore>(
        CredentialStore::Options { QDir(env.dir.path()).filePath(QStringLiteral("prefs.ini")),
            std::make_shared<MemoryVault>() });
    wait(env.prefs->open());
    env.container = std::make_unique<ServiceContainer>();
    auto& c = *env.container;
    registerServices(c);
    c.provide<CredentialStore>(env.prefs.get());
    c.override<AppConfig>(std::make_unique<AppConfig>(env.backend.host(), QString()));
    c.override<AppDatabase>(std::make_unique<AppDatabase>(env.dir.path()));
    c.get<AppI18n>().loadNow(QStringLiteral("en"));
    c.factory<ReportOpener>([](ServiceContainer& s) {
        return std::make_unique<ReportSheets>(
            s.get<ReportSubmitter>(), s.get<Dialogs>(), s.get<AppI18n>());
    });
    c.get<SessionStore>().applyLogin(
        UserInfo::fromJson(QJsonObject { { QStringLiteral("user_id"), QStringLiteral("u1") } }),
        QStringLiteral("bench-token"));
    wait(ConversationDao(c.get<AppDatabase>())
             .upsertConversation(Conversation(kConversation, QStringLiteral("Conversation"), {}, {},
                 0, QStringLiteral("text"), 0, 0, 0, 0, 1, 0, 0, 0, {}, {})));
    env.engine = std::make_unique<QQmlEngine>();
    env.engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    c.attachTo(env.engine.get());
    installNetImages(*env.engine, c);
    env.window = std::make_unique<QQuickWindow>();
    env.window->resize(420, 800);
    env.window->show();
}

QQuickItem* place(Env& env, QQmlComponent& component, const QVariantMap& properties)
{
    if (!component.isReady()) {
        qFatal("%s", qPrintable(component.errorString()));
    }
    auto* item = qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties));
    item->setParentItem(env.window->contentItem());
    item->setSize(env.window->size());
    return item;
}

void discard(QQuickItem* item)
{
    delete item;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Run chatPage(Env& env)
{
    QQmlComponent component(env.engine.get());
    component.setData("import QtQuick\nimport Vantorell.Chat\nChatPage { }",
        QUrl(QStringLiteral("qrc:/bench/ChatHistory.qml")));
    auto owner = std::make_unique<QObject>();
    const QVariantMap parts = chatPageObjects(*env.container, kConversation, false, owner.get());
    QQuickItem* page = place(env, component, parts);
    ChatWindowController* window = nullptr;
    for (QObject* o : owner->findChildren<QObject*>()) {
        if (auto* w = qobject_cast<ChatWindowController*>(o)) {
            window = w;
        }
    }
    if (!window) {
        qFatal("no message window");
    }
    // Entered, its first window shown.
    while (!window->entered() || window->messages()->rowCount() < kStep) {
        settle(*env.window, 1);
    }
    settle(*env.window, 5);
    Run run = wheelThrough(
        *env.window, [window] { return window->messages()->rowCount(); },
        [window] { return !window->loadingHistory(); });
    QQuickItem* list = findNamed(page, QStringLiteral("messageList"));
    if (list && list->property("count").toInt() > 0) {
        run.rowHeight = list->property("contentHeight").toReal() / list->property("count").toReal();
    }
    discard(page);
    return run;
}

// The bare list: plain texts, read from the same store 20 rows further each time the list
// comes within 400 px of its oldest end.
class BareFeeder : public QObject {
    Q_OBJECT
public:
    BareFeeder(AppDatabase& db, QStringListModel& model)
        : m_dao(db)
        , m_model(model)
    {
    }
    Q_INVOKABLE void more()
    {
        if (m_loading || m_model.rowCount() >= kRows) {
            return;
        }
        m_loading = true;
        const int limit = m_model.rowCount() + kStep;
        QCoro::connect(
            m_dao.messagesFor(kConversation, limit), this, [this](const QList<Message>& rows) {
                // Oldest first from the store; the list's row 0 is the newest.
                QStringList texts;
                for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
                    texts << it->content();
                }
                const int have = m_model.rowCount();
                m_model.insertRows(have, int(texts.size()) - have);
                for (int i = have; i < texts.size(); ++i) {
                    m_model.setData(m_model.index(i), texts.at(i));
                }
                m_loading = false;
            });
    }

private:
    MessageDao m_dao;
    QStringListModel& m_model;
    bool m_loading = false;
};

Run bareList(Env& env, double rowHeight)
{
    QStringListModel model;
    BareFeeder feeder(env.container->get<AppDatabase>(), model);
    QQmlComponent component(env.engine.get());
    component.setData("import QtQuick\n"
                      "Item { required property var texts; required property var feeder\n"
                      " required property real rowHeight\n"
                      " ListView { id: list; anchors.fill: parent\n"
                      "  verticalLayoutDirection: ListView.BottomToTop; model: parent.texts\n"
                      "  boundsBehavior: Flickable.StopAtBounds\n"
                      "  onContentYChanged: if (count > 0 && contentY - originY < 400)"
                      " parent.feeder.more()\n"
                      "  onCountChanged: if (count > 0 && contentY - originY < 400)"
                      " parent.feeder.more()\n"
                      "  delegate: Text { required property string display\n"
                      "   width: ListView.view.width; height: rowHeight; text: display\n"
                      "   textFormat: Text.PlainText } } }",
        QUrl(QStringLiteral("qrc:/bench/BareHistory.qml")));
    QQuickItem* item = place(env, component,
        { { QStringLiteral("texts"), QVariant::fromValue(&model) },
            { QStringLiteral("feeder"), QVariant::fromValue(static_cast<QObject*>(&feeder)) },
            { QStringLiteral("rowHeight"), rowHeight } });
    feeder.more();
    while (model.rowCount() < kStep) {
        settle(*env.window, 1);
    }
    settle(*env.window, 5);
    const Run run = wheelThrough(
        *env.window, [&model] { return model.rowCount(); }, [] { return true; });
    discard(item);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    // The platform waits 5 ms before each frame asked for: without that wait a run times the
    // frames' work, not the wait.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication app(argc, argv);
    Env env;
    setUp(env);
    // The chat page first: it pays the process's first fonts and components. The bare
    // list's rows take the bubbles' mean height, so both scroll the same distance per row.
    const Run chat = chatPage(env);
    report("chat page", chat);
    std::printf("mean bubble height: %.1f px\n", chat.rowHeight);
    const Run bare = bareList(env, chat.rowHeight > 0 ? chat.rowHeight : 60);
    report("bare list", bare);
    const double ratio = rate(chat) / rate(bare);
    std::printf("RATIO chat page / bare list (rows per second scrolling up through stored "
                "history): %.3f (goal >= 0.5)\n",
        ratio);
    env.window.reset();
    env.engine.reset();
    env.container.reset();
    return chat.rows >= kRows && bare.rows >= kRows ? 0 : 1;
}

#include "chat_history.moc"
