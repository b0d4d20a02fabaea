/*
 * Turns the application's LocaleChange events into changed(), while preferred() asks Qt afresh on
 * each call.
 */
#include "core/i18n/system_locales.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>

namespace vt {

SystemLocales::SystemLocales(QObject* parent)
    : QObject(parent)
{
    // Without an application object at this point no filter is installed, and later locale events
    // go unseen.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

QStringList SystemLocales::preferred() const
{
    return QLocale::system().uiLanguages();
}

bool SystemLocales::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange) {
        Q_EMIT changed();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vt
