/*
 * Draws a demo account and reads their shared password from the settings.
 */
#include "features/login/demo_login.h"

#include "core/config/settings.h"

#include <QRandomGenerator>

namespace vt::demo {

QString drawDemoAccount()
{
    // bounded() excludes its limit, so n runs from 0 to 18.
    const int n = int(QRandomGenerator::global()->bounded(kDemoAccountCount));
    return QString::number(kFirstDemoAccount + n);
}

QString demoPassword()
{
    return setting("VANTORELL_DEMO_PASSWORD");
}

} // namespace vt::demo
