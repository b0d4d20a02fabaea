#pragma once

#include "core/i18n/app_i18n.h"
#include "core/i18n/locale_controller.h"
#include "core/util/engine_service.h"

#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

namespace vt {

// The engine's translation table as the QML singleton `AppI18n`. Screens call `I18n.t(...)`
// (I18n.qml), which re-evaluates when the table changes.
struct AppI18nForeign {
    Q_GADGET
    QML_FOREIGN(vt::AppI18n)
    QML_NAMED_ELEMENT(AppI18n)
    QML_SINGLETON
public:
    static AppI18n* create(QQmlEngine*, QJSEngine* engine)
    {
        return engineService<AppI18n>(engine);
    }
};

// The engine's language choice as the QML singleton `LocaleController`.
struct LocaleControllerForeign {
    Q_GADGET
    QML_FOREIGN(vt::LocaleController)
    QML_NAMED_ELEMENT(LocaleController)
    QML_SINGLETON
public:
    static LocaleController* create(QQmlEngine*, QJSEngine* engine)
    {
        return engineService<LocaleController>(engine);
    }
};

} // namespace vt
