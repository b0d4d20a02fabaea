#include "main_window.h"
#include "platform/platform.h"

#include "vantorell_app.h"

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

int main(int argc, char* argv[])
{
    QApplication::setOrganizationName(QStringLiteral("Vantorell"));
    QApplication::setApplicationName(QStringLiteral("Vantorell"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.1"));
    // What the embedded web view's engine needs before the application object: one OpenGL
    // context shared by all windows. The engine itself loads with the first web view.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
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
