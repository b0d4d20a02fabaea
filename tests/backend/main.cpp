// vantorell-backend: the loopback backend as a program, for running the client by hand.
#include "loopback_backend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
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
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(
            stderr, "vantorell-backend: bad port %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    vt::test::LoopbackBackend backend;
    for (const QString& name : { QStringLiteral("notify.mp3"), QStringLiteral("guaduan.mp3") }) {
        backend.serveFile(QStringLiteral("/static/voice/") + name,
            resource(QStringLiteral(":/vantorell-backend/static/voice/") + name), "audio/mpeg");
    }
    if (!backend.start(static_cast<quint16>(port))) {
        std::fprintf(stderr, "vantorell-backend: cannot start\n");
        return 1;
    }
    quitOnSignals(app);
    std::printf("vantorell-backend listening on %s ca=%s\n", qPrintable(backend.host()),
        qPrintable(backend.caFile()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
