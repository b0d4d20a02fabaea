/*
 * Connects the language chip to the locale controller and the sheet dialog. pick() starts
 * pickOver() as a coroutine, which shows the sheet with the current options and waits for its
 * answer. A chosen code goes through choose() to the locale controller, whose choiceChanged then
 * refreshes the bound properties.
 */
#include "features/login/language_picker.h"

#include "core/i18n/app_i18n.h"
#include "core/i18n/locale_controller.h"
#include "core/ui/dialogs.h"
#include "core/util/engine_service.h"
#include "core/util/spawn.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>

namespace vt {

LanguagePicker::LanguagePicker(AppI18n& i18n, LocaleController& locale, Dialogs& dialogs)
    : m_i18n(i18n)
    , m_locale(locale)
    , m_dialogs(dialogs)
{
    // Both sources feed one signal, since the label depends on the choice and on the translations.
    connect(&m_locale, &LocaleController::choiceChanged, this, &LanguagePicker::changed);
    connect(&m_i18n, &AppI18n::changed, this, &LanguagePicker::changed);
}

LanguagePicker* LanguagePicker::create(QQmlEngine*, QJSEngine* jsEngine)
{
    return engineService<LanguagePicker>(jsEngine);
}

QString LanguagePicker::label() const
{
    return m_locale.labelOf(m_i18n);
}

QString LanguagePicker::currentCode() const
{
    return m_locale.followsSystem() ? locale_codes::kSystem.toString() : m_locale.code();
}

QVariantList LanguagePicker::options() const
{
    QVariantList rows;
    for (const LocaleOption& option : LocaleController::pickerItems(m_i18n)) {
        rows.append(QVariantMap {
            { QStringLiteral("code"), option.code }, { QStringLiteral("label"), option.label } });
    }
    return rows;
}

void LanguagePicker::pick(QQuickItem* context)
{
    // Owned: the sheet may outlive neither the picker nor its engine.
    spawn(pickOver(context), QStringLiteral("[i18n]"), QStringLiteral("切换语言失败"));
}

OwnedTask<> LanguagePicker::pickOver(QPointer<QQuickItem> context)
{
    // The QPointer turns null if the item is destroyed, and an item without an engine cannot load
    // the sheet; both cases end quietly.
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine) {
        co_return;
    }
    // Held by the coroutine frame, so the component outlives the wait for the sheet's answer.
    auto sheet = std::make_unique<QQmlComponent>(engine, QUrl(kSheetUrl));
    QVariantMap properties;
    properties.insert(QStringLiteral("options"), options());
    properties.insert(QStringLiteral("currentCode"), currentCode());
    SheetOptions look;
    look.topRadius = 12;
    const QVariant chosen = co_await m_dialogs.showAppSheet(
        context, sheet.get(), properties, QColor(Qt::white), look);
    // Anything but a QString counts as no choice, which is how a dismissed sheet leaves the
    // language alone.
    if (chosen.metaType() != QMetaType::fromType<QString>()) {
        co_return;
    }
    co_await choose(chosen.toString());
}

// Taken by value, so the coroutine owns the code across suspension.
QCoro::Task<> LanguagePicker::choose(QString code)
{
    co_await m_locale.setLocale(std::move(code));
}

} // namespace vt
