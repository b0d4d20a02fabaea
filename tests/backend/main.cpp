// vantorell-backend: the demo backend as a program, for running the client by hand.
#include "demo_backend.h"
#include "demo_calls.h"
#include "demo_scale.h"
#include "demo_sfu.h"
#include "demo_sfu_bots.h"
#include "demo_sfu_janus.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = { -1, -1 };

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop, so the temporary certificate folder is removed.
void quitOnSignals(QCoreApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        notifier->setEnabled(false);
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

QByteArray resource(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray {};
}

// Commands on stdin, one a line: "confirm [<code>] <user>" confirms a waiting QR sign-in (the
// newest one without a code) for a user given by id or account; "send <user> <to> <text>"
// sends a text as that user to a user id or "group-<id>", "music <user> <to> <song id>" a
// music card of a song of the music plane; "accept <user> <requester>" (or
// "refuse") answers the requester's pending friend request as that user; "call <from> <to>"
// makes a seed user call another, and "answer", "refuse" or "hangup <user>" plays that
// user's side of its call; "code <account>" prints the verification code last sent to an
// account (sign-in, registration, password or account change); "groupcall <user>... <group>"
// makes seed users join a group's call (a tone each through Janus when it runs),
// "groupshare <user> <group>" makes one of them share a screen (moving colour bars) and
// "groupleave <user>" makes one leave it; "update [<version>]" makes the update manifest
// announce that version (the running one with its last number raised when none is given;
// until then it announces the running version).
void readCommands(QCoreApplication& app, vt::test::DemoBackend& demo)
{
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier, &demo] {
        char buffer[1024];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            notifier->setEnabled(false); // stdin closed
            return;
        }
        static QByteArray pending;
        pending.append(buffer, got);
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QStringList words
                = QString::fromUtf8(pending.left(end)).split(u' ', Qt::SkipEmptyParts);
            pending.remove(0, end + 1);
            if (words.isEmpty()) {
                continue;
            }
            QString answer;
            if (words.first() == u"confirm" && (words.size() == 2 || words.size() == 3)) {
                const QStringList codes = demo.pendingQrCodes();
                const QString code = words.size() == 3
                    ? words.at(1)
                    : (codes.isEmpty() ? QString() : codes.last());
                answer = demo.confirmQr(code, words.last())
                    ? QStringLiteral("confirmed")
                    : QStringLiteral("no such QR code or user");
            } else if (words.first() == u"update" && words.size() <= 2) {
                answer = QStringLiteral("update manifest announces ")
                    + demo.publishUpdate(words.value(1));
            } else if (words.first() == u"code" && words.size() == 2) {
                const QString code = demo.issuedCode(words.at(1));
                answer = code.isEmpty() ? QStringLiteral("no code sent to that account") : code;
            } else if (words.first() == u"send" && words.size() >= 4) {
                answer = demo.sendAs(words.at(1), words.at(2), words.mid(3).join(u' '))
                    ? QStringLiteral("sent")
                    : QStringLiteral("refused");
            } else if (words.first() == u"music" && words.size() == 4) {
                answer = demo.sendMusicAs(words.at(1), words.at(2), words.at(3).toLongLong())
                    ? QStringLiteral("sent")
                    : QStringLiteral("refused");
            } else if (words.first() == u"call" && words.size() == 3) {
                answer = vt::test::DemoCalls::of(demo)->call(words.at(1), words.at(2))
                    ? QStringLiteral("calling")
                    : QStringLiteral("no such user");
            } else if ((words.first() == u"answer" || words.first() == u"refuse"
                           || words.first() == u"hangup")
                && words.size() == 2) {
                vt::test::DemoCalls* calls = vt::test::DemoCalls::of(demo);
                const bool done = words.first() == u"answer" ? calls->answer(words.at(1))
                    : words.first() == u"refuse"             ? calls->refuse(words.at(1))
                                                             : calls->hangup(words.at(1));
                answer = done ? QStringLiteral("done") : QStringLiteral("no such call");
            } else if (words.first() == u"groupcall" && words.size() >= 3) {
                answer = vt::test::DemoSfuBots::of(demo)->join(
                    words.mid(1, words.size() - 2), words.last());
            } else if (words.first() == u"groupshare" && words.size() == 3) {
                answer = vt::test::DemoSfuBots::of(demo)->share(words.at(1), words.at(2));
            } else if (words.first() == u"groupleave" && words.size() == 2) {
                answer = vt::test::DemoSfuBots::of(demo)->leave(words.at(1))
                    ? QStringLiteral("left")
                    : QStringLiteral("not in a call");
            } else if ((words.first() == u"accept" || words.first() == u"refuse")
                && words.size() == 3) {
                answer = demo.answerRequestAs(words.at(1), words.at(2), words.first() == u"accept")
                    ? QStringLiteral("answered")
                    : QStringLiteral("no such request");
            } else {
                answer
                    = QStringLiteral("commands: confirm [<code>] <user> | send <user> <to> <text>"
                                     " | music <user> <to> <song id>"
                                     " | accept|refuse <user> <requester> | call <from> <to>"
                                     " | answer|refuse|hangup <user> | code <account>"
                                     " | update [<version>]"
                                     " | groupcall <user>... <group> | groupshare <user> <group>"
                                     " | groupleave <user>");
            }
            std::printf("%s\n", qPrintable(answer));
            std::fflush(stdout);
        }
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantorell-backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Loopback HTTPS and WSS backend for running Vantorell on one machine."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port to listen on (default: any free)."), QStringLiteral("port"),
        QStringLiteral("0"));
    parser.addOption(portOption);
    const QCommandLineOption seedOption(QStringLiteral("seed"),
        QStringLiteral("Seed file of the demo data (default: the built-in one)."),
        QStringLiteral("file"));
    parser.addOption(seedOption);
    const QCommandLineOption countryOption(QStringLiteral("country"),
        QStringLiteral("Country code that /demo/geoip answers (default: US)."),
        QStringLiteral("code"), QStringLiteral("US"));
    parser.addOption(countryOption);
    const QCommandLineOption scaleOption(QStringLiteral("scale"),
        QStringLiteral("Adds group conversations and read messages to one account, as "
                       "<account>:<conversations>:<messages>, for measuring at scale."),
        QStringLiteral("amounts"));
    parser.addOption(scaleOption);
    const QCommandLineOption janusOption(QStringLiteral("janus"),
        QStringLiteral("Starts a Janus gateway of its own for the group calls' media "
                       "(stopped with the backend)."));
    parser.addOption(janusOption);
    const QCommandLineOption historyLieOption(QStringLiteral("history-lie"),
        QStringLiteral("Answers history requests as a broken server: \"replay\" (the newest "
                       "page for every request) or \"other-chat\" (another chat's rows)."),
        QStringLiteral("mode"));
    parser.addOption(historyLieOption);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(
            stderr, "vantorell-backend: bad port %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    vt::test::DemoBackend demo;
    QString seedError;
    const bool seeded = parser.isSet(seedOption)
        ? demo.loadSeedFile(parser.value(seedOption), &seedError)
        : demo.loadDefaultSeed(&seedError);
    if (!seeded) {
        std::fprintf(stderr, "vantorell-backend: bad seed: %s\n", qPrintable(seedError));
        return 2;
    }
    if (parser.isSet(historyLieOption)) {
        const QString mode = parser.value(historyLieOption);
        if (mode == u"replay") {
            demo.setHistoryLie(vt::test::DemoBackend::HistoryLie::replayNewest);
        } else if (mode == u"other-chat") {
            demo.setHistoryLie(vt::test::DemoBackend::HistoryLie::otherChat);
        } else {
            std::fprintf(stderr, "vantorell-backend: bad --history-lie %s\n", qPrintable(mode));
            return 2;
        }
    }
    if (parser.isSet(scaleOption)) {
        const QStringList parts = parser.value(scaleOption).split(u':');
        const vt::test::DemoUser* user
            = parts.size() == 3 ? demo.store().findUser(parts.at(0)) : nullptr;
        bool conversationsOk = false;
        bool messagesOk = false;
        const int conversations = parts.value(1).toInt(&conversationsOk);
        const int messages = parts.value(2).toInt(&messagesOk);
        if (!user || !conversationsOk || !messagesOk || conversations <= 0 || messages < 0) {
            std::fprintf(stderr, "vantorell-backend: bad --scale %s\n",
                qPrintable(parser.value(scaleOption)));
            return 2;
        }
        vt::test::addScaleData(demo.store(), user->id, conversations, messages);
    }
    vt::test::LoopbackBackend& backend = demo.loopback();
    for (const QString& name : { QStringLiteral("notify.mp3"), QStringLiteral("guaduan.mp3") }) {
        backend.serveFile(QStringLiteral("/static/voice/") + name,
            resource(QStringLiteral(":/vantorell-backend/static/voice/") + name), "audio/mpeg");
    }
    // Stands in for the public country lookup on machines without the internet, so the
    // desktop sign-in panel offers its password form ("--country" picks the answer).
    backend.serveFile(QStringLiteral("/demo/geoip"),
        QJsonDocument(QJsonObject { { QStringLiteral("country"), parser.value(countryOption) } })
            .toJson(QJsonDocument::Compact),
        "application/json");
    if (!demo.start(static_cast<quint16>(port))) {
        std::fprintf(stderr, "vantorell-backend: cannot start\n");
        return 1;
    }
    vt::test::JanusProcess janus;
    if (parser.isSet(janusOption)) {
        QString janusError;
        if (janus.start(&janusError)) {
            vt::test::DemoSfu::of(demo)->setJanusUrl(janus.url());
            std::fprintf(stderr, "vantorell-backend: group calls through Janus at %s\n",
                qPrintable(janus.url()));
        } else {
            // Group calls then keep their control plane without media.
            std::fprintf(
                stderr, "vantorell-backend: Janus did not start: %s\n", qPrintable(janusError));
        }
    }
    quitOnSignals(app);
    std::printf("vantorell-backend listening on %s ca=%s\n", qPrintable(backend.host()),
        qPrintable(backend.caFile()));
    QStringList accounts;
    for (const vt::test::DemoUser& user : demo.store().users()) {
        accounts.append(user.account);
    }
    accounts.sort();
    std::printf("demo accounts (passwords in the seed file): %s\n",
        qPrintable(accounts.join(QStringLiteral(", "))));
    std::fflush(stdout);
    readCommands(app, demo);
    return QCoreApplication::exec();
}
