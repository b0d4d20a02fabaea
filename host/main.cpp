#include "main_window.h"
#include "platform/platform.h"

#include "vantorell_app.h"

#include <QApplication>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

int main(int argc, char* argv[])
{
    QApplication::setOrganizationName(QStringLiteral("Vantorell"));
    QApplication::setApplicationName(QStringLiteral("Vantorell"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.1"));
    // The embedded web view's engine must be prepared before the application object.
    QtWebEngineQuick::initialize();
    // The tray needs Qt Widgets, hence QApplication rather than QGuiApplication.
    QApplication app(argc, argv);
    // The main window stays up while the tray is there; tray and single instance join later.

    vt::MainWindow window;
    QStringList entryArgs = QApplication::arguments();
    entryArgs.removeFirst();
    vt::startEngine(&window, entryArgs, nullptr);
    window.show();
    return QApplication::exec();
}
