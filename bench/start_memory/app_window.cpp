// The client's first screen started as the host starts it (its settings, QApplication, one
// window, the app library's engine), without the host's tray and platform parts.
#include "start_probe.h"

#include "vantorell_app.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication::setOrganizationName(QStringLiteral("Vantorell"));
    QApplication::setApplicationName(QStringLiteral("Vantorell"));
    vt::bench::prepareLikeHost();
    QApplication app(argc, argv);
    QQuickWindow window;
    window.resize(1100, 760);
    window.setColor(Qt::white);
    vt::startEngine(&window, {}, nullptr);
    vt::bench::reportFirstFrame(window, qEnvironmentVariableIntValue("VT_BENCH_SETTLE_MS"));
    window.show();
    return QApplication::exec();
}
