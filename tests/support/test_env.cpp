/*
 * Switches Qt's standard paths to test mode, then deletes and recreates either a set of those
 * locations or one named folder beneath the data location.
 */
#include "test_env.h"

#include <QDir>
#include <QStandardPaths>

namespace vt::test {

void isolateStorage()
{
    QStandardPaths::setTestModeEnabled(true);
    for (auto location : { QStandardPaths::AppConfigLocation, QStandardPaths::AppDataLocation,
             QStandardPaths::GenericDataLocation, QStandardPaths::CacheLocation,
             QStandardPaths::GenericConfigLocation }) {
        const QString dir = QStandardPaths::writableLocation(location);
        // The delete below is recursive, so a path without "qttest" in it, one that test mode did
        // not redirect, is left alone.
        if (!dir.isEmpty() && dir.contains(QStringLiteral("qttest"))) {
            QDir(dir).removeRecursively();
            QDir().mkpath(dir);
        }
    }
}

QString freshDir(const QString& name)
{
    // Set here too, so the folder lands under the test data even when isolateStorage() has not
    // run.
    QStandardPaths::setTestModeEnabled(true);
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir dir(base + QLatin1Char('/') + name);
    dir.removeRecursively();
    QDir().mkpath(dir.path());
    return dir.path();
}

} // namespace vt::test
