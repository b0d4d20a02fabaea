/*
 * Applies the chosen language to the process: apply turns the controller's code into a locale for
 * QLocale's default and for the QML engine. It runs in the constructor and on choiceChanged; a
 * change of the system's languages goes to syncWithSystem, not straight to apply.
 */
#include "features/root/root_locale_follower.h"

#include "core/i18n/locale_controller.h"
#include "core/util/spawn.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QQmlEngine>

namespace vt {

RootLocaleFollower::RootLocaleFollower(
    QQmlEngine& engine, LocaleController& locales, QObject* parent)
    : QObject(parent)
    , m_engine(&engine)
    , m_locales(locales)
{
    connect(&locales, &LocaleController::choiceChanged, this, &RootLocaleFollower::apply);
    apply();
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

RootLocaleFollower::~RootLocaleFollower() = default;

void RootLocaleFollower::apply()
{
    const QLocale locale = LocaleController::uiLocaleOf(m_locales.code());
    QLocale::setDefault(locale);
    // The engine may be destroyed first; the default locale is still set then.
    if (m_engine) {
        m_engine->setUiLanguage(locale.bcp47Name());
    }
}

bool RootLocaleFollower::eventFilter(QObject* watched, QEvent* event)
{
    // The platform tells the application object once per change of the system's languages.
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance()) {
        spawn(followSystem(), QStringLiteral("[语言]"));
    }
    // The event is only observed, so it still reaches its target.
    return QObject::eventFilter(watched, event);
}

OwnedTask<> RootLocaleFollower::followSystem()
{
    co_await m_locales.syncWithSystem();
}

} // namespace vt
