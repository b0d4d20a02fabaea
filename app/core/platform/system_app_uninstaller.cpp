/*
 * Looks for a known uninstaller in one folder, launches it as an independent process and then asks
 * the application to exit. The lookup reads the disk anew on each call, so availability and the
 * actual start are decided separately. The folder, exit action and clock can be passed in, which
 * lets the sequence run without ending the real process.
 */
#include "core/platform/system_app_uninstaller.h"

#include "core/util/clock.h"
#include "core/util/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <QCoroTimer>

namespace vt {

namespace {

constexpr int kExitDelayMs = 900;

QString joined(const QString& directory, const QString& name)
{
    // A drive root such as "C:\" already ends in a separator and must not get a second one.
    if (directory.endsWith(QLatin1Char('\\')) || directory.endsWith(QLatin1Char('/'))) {
        return directory + name;
    }
    return directory + QDir::separator() + name;
}

} // namespace

SystemAppUninstaller::SystemAppUninstaller()
    : SystemAppUninstaller(executableDirectory(), [](int code) { QCoreApplication::exit(code); })
{
}

SystemAppUninstaller::SystemAppUninstaller(QString directory, Exit exit, Clock* clock)
    : m_directory(std::move(directory))
    , m_exit(std::move(exit))
    , m_clock(clock)
{
}

QString SystemAppUninstaller::executableDirectory()
{
    const QString path = QCoreApplication::applicationFilePath();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath() is empty when the file can't be found; the unresolved path is used then.
    return QFileInfo(resolved.isEmpty() ? path : resolved).absolutePath();
}

std::optional<UninstallerChoice> SystemAppUninstaller::pickUninstaller(const QString& directory)
{
    // This one wins when both uninstallers exist. Each choice carries its own silent switches,
    // because the two programs take different ones.
    const QString inno = joined(directory, QStringLiteral("unins000.exe"));
    if (QFileInfo::exists(inno)) {
        return UninstallerChoice { inno,
            { QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                QStringLiteral("/NORESTART") } };
    }
    const QString plain = joined(directory, QStringLiteral("uninstall.exe"));
    if (QFileInfo::exists(plain)) {
        return UninstallerChoice { plain, { QStringLiteral("--silent") } };
    }
    return std::nullopt;
}

bool SystemAppUninstaller::isAvailable() const
{
    return pickUninstaller(m_directory).has_value();
}

QCoro::Task<bool> SystemAppUninstaller::uninstall()
{
    // Looked up again because the file may have gone since isAvailable() was asked.
    const std::optional<UninstallerChoice> choice = pickUninstaller(m_directory);
    if (!choice) {
        co_return false;
    }
    QProcess process;
    process.setProgram(choice->program);
    process.setArguments(choice->arguments);
    // Detached, so the uninstaller keeps running after this process has ended.
    if (!process.startDetached()) {
        log::line(QStringLiteral("[卸载] 卸载程序没能拉起来：") + process.errorString());
        co_return false;
    }
    // A given clock controls the delay; otherwise a real timer does, kept alive in the suspended
    // coroutine until it fires.
    if (m_clock) {
        co_await m_clock->sleep(kExitDelayMs);
    } else {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(kExitDelayMs);
        co_await timer;
    }
    if (m_exit) {
        // QCoreApplication::exit() only tells the event loop to leave and then returns, so the
        // line below is still reached.
        m_exit(0);
    }
    co_return true;
}

} // namespace vt
