/*
 * Holds two switches and a frame counter, and signals only when a value really changes. QML gets
 * its instance through create(), which asks engineService for it instead of constructing one.
 */
#include "core/ui/desktop_flags.h"

#include "core/util/engine_service.h"

namespace vt {

DesktopFlags::DesktopFlags(QObject* parent)
    : QObject(parent)
    , m_shell(!underTest())
    , m_features(!underTest())
{
}

DesktopFlags* DesktopFlags::create(QQmlEngine* qmlEngine, QJSEngine* jsEngine)
{
    Q_UNUSED(qmlEngine);
    return engineService<DesktopFlags>(jsEngine);
}

bool DesktopFlags::underTest()
{
    // Only the exact text "true" counts: an unset variable, "1" or "TRUE" gives false.
    return qEnvironmentVariable("VANTORELL_UNDER_TEST") == QLatin1String("true");
}

void DesktopFlags::setShell(bool on)
{
    if (m_shell == on) {
        return;
    }
    m_shell = on;
    Q_EMIT shellChanged();
}

void DesktopFlags::setFeatures(bool on)
{
    if (m_features == on) {
        return;
    }
    m_features = on;
    Q_EMIT featuresChanged();
}

void DesktopFlags::addFrame()
{
    ++m_frameCount;
    Q_EMIT frameCountChanged();
}

void DesktopFlags::removeFrame()
{
    if (m_frameCount == 0) {
        return;
    }
    --m_frameCount;
    Q_EMIT frameCountChanged();
}

} // namespace vt
