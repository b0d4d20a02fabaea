// The client as the app builds it (engine, composition, start-up, session, synchronisation),
// headless, for the burst-and-kill runs (burst_kill_run.h): started, killed with SIGKILL and
// started again on the same folder. It says on stdout what happened, one word a line:
//   "synced"     a missed-message pass ended
//   "commit"     a write to the message table was committed
//   "scrolling"  (scroll and final modes) the chat is open and its window moves up
//   "step"       one move of the window up is done
//   "caughtup"   (final mode) the first missed-message pass ended; the chat opens after it
//   "scrolled <steps> <gaps left>"  (final mode) the window reached the oldest message
// Usage: burst_client <host> <folder> <token> <user id> <user json> <conversation>
//                     <run|scroll|final>
// (VANTORELL_CA_FILE names the backend's CA).
#include "composition/chat_pages.h"
#include "core/config/app_config.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/util/service_container.h"
#include "core/util/spawn.h"
#include "data/db/app_database.h"
#include "data/db/history_gap_dao.h"
#include "domain/chat_sync/chat_sync_service.h"
#include "engine.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_window_controller.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickWindow>
#include <QStandardPaths>

#include <QCoroTask>

#include <cstdio>
#include <memory>

using namespace vt;

namespace {

void say(const QByteArray& line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Opens the chat as its page does and moves its window up until the server has nothing
// older and no recorded gap is left; at most `maxSteps` moves.
QCoro::Task<> scrollToTop(
    ServiceContainer& services, QObject* owner, QString conversationId, bool report)
{
    auto* chat = makeChatController(services, conversationId, false, owner);
    QPointer<ChatWindowController> window(chat->window());
    co_await window->enterNow();
    say("scrolling");
    HistoryGapDao gaps(services.get<AppDatabase>());
    constexpr int maxSteps = 20000;
    int steps = 0;
    qsizetype left = 0;
    for (; steps < maxSteps && window; ++steps) {
        if (window->noMore()) {
            left = (co_await gaps.gapsOf(conversationId)).size();
            if (left == 0) {
                break;
            }
        }
        co_await window->loadHistoryNow();
        say("step");
    }
    if (report) {
        say(QByteArray("scrolled ") + QByteArray::number(steps) + ' ' + QByteArray::number(left));
        QCoreApplication::exit(0);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 8) {
        std::fprintf(stderr,
            "usage: burst_client <host> <folder> <token> <user id> <user json> <conversation> "
            "<mode>\n");
        return 2;
    }
    const QString host = args.at(1);
    const QString folder = args.at(2);
    const QString token = args.at(3);
    const QString userId = args.at(4);
    const QJsonObject user = QJsonDocument::fromJson(args.at(5).toUtf8()).object();
    const QString conversation = args.at(6);
    const QString mode = args.at(7);

    // The session an earlier run left: the vault lives in memory, the rest in the folder.
    auto prefs = std::make_unique<CredentialStore>(CredentialStore::Options {
        QDir(folder).filePath(QStringLiteral("prefs.ini")), std::make_shared<MemoryVault>() });
    QCoro::waitFor(prefs->open());
    QCoro::waitFor(prefs->saveAuthToken(token));
    QCoro::waitFor(prefs->saveUserInfo(user));
    QCoro::waitFor(prefs->saveLastUserId(userId));

    QQuickWindow window;
    window.resize(1280, 800);
    auto* engine = new Engine(&window, {}, nullptr);
    // The chat page's parts, gone before the engine and its services.
    QObject page;
    ServiceContainer& services = engine->container();
    services.provide<CredentialStore>(prefs.get());
    services.override<AppConfig>(std::make_unique<AppConfig>(host, QString()));
    services.override<AppDatabase>(std::make_unique<AppDatabase>(folder));

    QObject::connect(
        &services.get<AppDatabase>(), &AppDatabase::tablesChanged, &app, [](TableMask tables) {
            if (tables & maskOf(Table::Messages)) {
                say("commit");
            }
        });
    bool first = true;
    QObject::connect(
        &services.get<ChatSyncService>(), &ChatSyncService::missedMessagesSynced, &app, [&] {
            say("synced");
            if (!std::exchange(first, false) || mode == u"run") {
                return;
            }
            if (mode == u"final") {
                say("caughtup");
            }
            spawn(&page, scrollToTop(services, &page, conversation, mode == u"final"),
                QStringLiteral("[测试]"));
        });

    engine->start();
    window.show();
    // The engine belongs to its window.
    return QCoreApplication::exec();
}
