#pragma once

#include "core/util/owned_task.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

class QQmlEngine;
class QJSEngine;
#include <QQuickItem>

namespace vt {

class AppI18n;
class Dialogs;
class LocaleController;

// What the sign-in language chip shows and does: the label of the current language choice,
// and the language sheet (follow the system, then the seven languages) whose chosen code
// becomes the new choice. Dismissing the sheet changes nothing.
class LanguagePicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString label READ label NOTIFY changed)
    // "system" while the choice follows the system, else the chosen language's code.
    Q_PROPERTY(QString currentCode READ currentCode NOTIFY changed)
    // [{ code, label }, ...] in the sheet's order.
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
public:
    static inline const QString kSheetUrl
        = QStringLiteral("qrc:/qt/qml/Vantorell/Login/LanguageSheet.qml");

    // Not default-constructible: Qt 6.4 would make the singleton itself and skip create().
    LanguagePicker(AppI18n& i18n, LocaleController& locale, Dialogs& dialogs);

    static LanguagePicker* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    [[nodiscard]] QString label() const;
    [[nodiscard]] QString currentCode() const;
    [[nodiscard]] QVariantList options() const;

    // Opens the sheet over the window of `context` and applies the chosen code.
    Q_INVOKABLE void pick(QQuickItem* context);
    OwnedTask<> pickOver(QPointer<QQuickItem> context);
    // Applies a code of the sheet ("system" or one of the seven).
    QCoro::Task<> choose(QString code);

Q_SIGNALS:
    void changed();

private:
    AppI18n& m_i18n;
    LocaleController& m_locale;
    Dialogs& m_dialogs;
};

} // namespace vt
