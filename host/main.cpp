#include "host_program.h"
#include "initial_geometry.h"
#include "main_window.h"
#include "platform/fonts.h"
#include "platform/host_log.h"
#include "platform/media_controls.h"
#include "platform/platform.h"
#include "platform/single_instance.h"
#include "platform/tray_icon.h"
#include "platform/window_ops.h"

#include "core/util/clock.h"
#include "vantorell_app.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>

namespace {

// The lock's name: one running program per user session.
const QString kInstanceKey = QStringLiteral("Vantorell-7F1C2A64-9B3E-4E7A-9D2B-6F5A1C4E8B30");

} // namespace

int main(int argc, char* argv[])
{
    // While this is the only thread: setenv beside another thread's getenv can crash it.
    vt::prepareEnvironment();
    QApplication::setOrganizationName(QStringLiteral("Vantorell"));
    QApplication::setApplicationName(QStringLiteral("Vantorell"));
    QApplication::setApplicationVersion(QStringLiteral(VANTORELL_VERSION_TEXT));
    QApplication::setDesktopFileName(QStringLiteral("vantorell"));
    // What the embedded web view's engine needs before the application object: one OpenGL
    // context shared by all windows. The engine itself loads with the first web view.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // The tray needs Qt Widgets, hence QApplication rather than QGuiApplication.
    QApplication app(argc, argv);
    // Before any text: each font file mapped once, shared by the threads that draw with it.
    // Read aside while the window and the splash (no text) are made; in place before it shows.
    std::future<QStringList> fonts = vt::platform::shareFontFilesAside();
    // Only the main window's real close ends the program; child windows come and go.
    QApplication::setQuitOnLastWindowClosed(false);
    // One small picture per size asked for rather than the 512-pixel one kept decoded. Read
    // as the PNGs they are: a reader left to guess asks every image format plugin first, and so
    // loads them all (SVG, GIF, ICO, JPEG) before the first frame.
    QIcon icon;
    for (const int size : { 16, 24, 32, 48, 64, 128 }) {
        QImageReader reader(QStringLiteral(":/host/logo-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    QApplication::setWindowIcon(icon);

    // A development switch lets two programs run side by side.
    std::unique_ptr<vt::platform::SingleInstance> instance;
    if (qEnvironmentVariable("VANTORELL_ENGINE_SWITCHES").isEmpty()) {
        instance = vt::platform::createSingleInstance(kInstanceKey);
        if (instance->claim() == vt::platform::SingleInstance::Outcome::HandedOver) {
            return 0;
        }
    }

    vt::SystemClock clock;
    vt::host::HostParts parts;
    parts.makeTray = &vt::platform::createTrayIcon;
    parts.makeMediaControls = &vt::platform::createMediaControls;
    parts.makeWindowOps = &vt::platform::createWindowOps;
    parts.clock = &clock;
    parts.startEngine = [](QQuickWindow* window, const QStringList& args,
                            vt::Messenger* messenger) { vt::startEngine(window, args, messenger); };
    parts.beforeShow = [&fonts] { fonts.wait(); };
    parts.versionText = QStringLiteral(VANTORELL_VERSION_TEXT);
    parts.buildNumber = VANTORELL_BUILD_NUMBER;
    vt::host::HostProgram host(std::move(parts));
    if (instance) {
        QObject::connect(instance.get(), &vt::platform::SingleInstance::restoreRequested, &host,
            &vt::host::HostProgram::restore);
    }
    QObject::connect(&host, &vt::host::HostProgram::finished, &app, &QCoreApplication::quit);

    QStringList entryArgs = QApplication::arguments();
    entryArgs.removeFirst();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    host.start(entryArgs, vt::host::initialGeometry(area));

    const int rc = QApplication::exec();
    const bool closed = host.mainWindow()->isClosedForReal();
    vt::platform::hostLog(closed ? QStringLiteral("[窗口] 消息循环结束（主窗口关闭）")
                                 : QStringLiteral("[窗口] 消息循环结束（其它原因）"));
    return rc;
}
