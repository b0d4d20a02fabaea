/*
 * Decides which language is active and carries out changes to it. The start value comes from the
 * stored preference or from the system's names, which codeOf() maps to supported codes.
 * setLocale(), setSystem() and syncWithSystem() follow one sequence: return early when nothing
 * would change, load the table, then call apply(), with the preference saved in between by the
 * first two. After each of these awaits a QPointer tells whether the controller still exists,
 * because its members may not be touched once it is gone.
 */
#include "core/i18n/locale_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/i18n/system_locales.h"
#include "core/store/credential_store.h"
#include "core/util/log.h"

#include <QPointer>
#include <QRegularExpression>

namespace vt {

// Only settles the choice and loads no table. m_choice is declared last in the class, so the two
// references its initialiser reads are already bound.
LocaleController::LocaleController(AppI18n& i18n, SystemLocales& system, CredentialStore& prefs)
    : m_i18n(i18n)
    , m_system(system)
    , m_prefs(prefs)
    , m_choice(initialChoice(m_system, m_prefs))
{
}

LocaleChoice LocaleController::initialChoice(
    const SystemLocales& system, const CredentialStore& prefs)
{
    // A stored code that is not one of ours (an older build, a hand edit) reads as absent.
    const std::optional<QString> stored = prefs.language();
    if (stored && locale_codes::isSupported(*stored)) {
        return { *stored, false };
    }
    return { systemLocaleCode(system), true };
}

QCoro::Task<> LocaleController::setLocale(QString code)
{
    // "system" is no table code, so it has to be turned aside before anything tries to load it.
    if (code == locale_codes::kSystem) {
        co_await setSystem();
        co_return;
    }
    // Both fields count: from {en, system} a request for "en" goes on, because the choice becomes
    // explicit and must be stored; from {en, explicit} it ends here.
    if (!m_choice.followsSystem && code == m_choice.code) {
        co_return;
    }
    QPointer<LocaleController> self(this);
    // A load that fails throws from here, before the preference or m_choice has been touched.
    co_await m_i18n.load(code);
    if (!self) {
        co_return;
    }
    // Converted before the await: GCC 12 mishandles a QString turned into an optional
    // inside a co_await expression.
    const std::optional<QString> stored = code;
    co_await m_prefs.saveLanguage(stored);
    if (!self) {
        co_return;
    }
    apply({ code, false });
}

QCoro::Task<> LocaleController::setSystem()
{
    if (m_choice.followsSystem) {
        co_return;
    }
    QPointer<LocaleController> self(this);
    const QString code = systemLocaleCode();
    co_await m_i18n.load(code);
    if (!self) {
        co_return;
    }
    // The empty optional stands for no explicit language, the state in which initialChoice() falls
    // back to the system.
    const std::optional<QString> followSystem;
    co_await m_prefs.saveLanguage(followSystem);
    if (!self) {
        co_return;
    }
    apply({ code, true });
}

// Saves nothing, since the preference holds no code while the system is followed.
QCoro::Task<> LocaleController::syncWithSystem()
{
    if (!m_choice.followsSystem) {
        co_return;
    }
    const QString code = systemLocaleCode();
    // Different names can give the same code: a move from fr-FR to fr-CA stays "fr" and needs no
    // reload.
    if (code == m_choice.code) {
        co_return;
    }
    QPointer<LocaleController> self(this);
    co_await m_i18n.load(code);
    if (!self) {
        co_return;
    }
    apply({ code, true });
}

void LocaleController::apply(LocaleChoice next)
{
    if (next == m_choice) {
        return;
    }
    // Assigned before the signal, so slots that read code() or followsSystem() see the new choice.
    m_choice = std::move(next);
    Q_EMIT choiceChanged();
}

QString LocaleController::systemLocaleCode() const
{
    return systemLocaleCode(m_system);
}

QString LocaleController::systemLocaleCode(const SystemLocales& system)
{
    QStringList names;
    // A throw leaves the list empty; the loop below is then skipped and the fallback code is
    // returned.
    try {
        names = system.preferred();
    } catch (const std::exception& e) {
        log::warnLine(QStringLiteral("[i18n] 读系统语言失败（%1），先按英语加载")
                          .arg(QString::fromUtf8(e.what())));
    }
    // The first name that maps wins, in the system's order: it-IT, fr-FR, en-US gives "fr", as
    // Italian has no table.
    for (const QString& name : std::as_const(names)) {
        if (const std::optional<QString> code = codeOf(name)) {
            return *code;
        }
    }
    return locale_codes::kFallback.toString();
}

std::optional<QString> LocaleController::codeOf(const QString& localeName)
{
    // BCP 47 ("zh-Hant-TW") or POSIX ("zh_TW.UTF-8") names: language, then an optional
    // four-letter script, then an optional country.
    QString name = localeName;
    // Cuts the encoding and whatever follows it, so "zh_TW.UTF-8" becomes "zh_TW". The cut at "@"
    // below serves names without an encoding, such as "de_DE@euro".
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0) {
        name.truncate(dot);
    }
    if (const qsizetype at = name.indexOf(u'@'); at >= 0) {
        name.truncate(at);
    }
    const QStringList parts = name.split(QRegularExpression(QStringLiteral("[-_]")));
    const QString language = parts.value(0).toLower();
    QString script;
    QString country;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        // A script is accepted only ahead of the country; parts of other lengths, such as longer
        // variants, are ignored.
        if (part.size() == 4 && script.isEmpty() && country.isEmpty()) {
            script = part.toLower();
        } else if ((part.size() == 2 || part.size() == 3) && country.isEmpty()) {
            country = part.toUpper();
        }
    }
    if (language == u"zh") {
        // The country decides where no script is given: zh-HK gives zh-Hant, while zh-CN and a
        // bare zh give zh-Hans.
        const bool traditional
            = script == u"hant" || country == u"TW" || country == u"HK" || country == u"MO";
        return traditional ? QStringLiteral("zh-Hant") : QStringLiteral("zh-Hans");
    }
    // Script and country play no part for these, so en-GB gives "en". A language added to
    // options() is matched to system names only if it is listed here too.
    static const QStringList plain { QStringLiteral("en"), QStringLiteral("ja"),
        QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("de") };
    if (plain.contains(language)) {
        return language;
    }
    return std::nullopt;
}

QLocale LocaleController::uiLocaleOf(const QString& code)
{
    // The Chinese codes differ by script alone, so the script is given explicitly and the
    // territory is left to Qt.
    if (code == u"zh-Hans") {
        return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::AnyTerritory);
    }
    if (code == u"zh-Hant") {
        return QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::AnyTerritory);
    }
    return QLocale(code);
}

QString LocaleController::languageLabelOf(const QString& code)
{
    for (const LocaleOption& option : locale_codes::options()) {
        if (option.code == code) {
            return option.label;
        }
    }
    // An unknown code serves as its own label.
    return code;
}

QString LocaleController::labelOf(const AppI18n& table) const
{
    // The text comes from the table passed in, while language names are native labels that stay
    // the same in every table.
    if (m_choice.followsSystem) {
        return table.t(QStringLiteral("common.followSystem"));
    }
    return languageLabelOf(m_choice.code);
}

QList<LocaleOption> LocaleController::pickerItems(const AppI18n& table)
{
    QList<LocaleOption> items;
    items.reserve(locale_codes::options().size() + 1);
    // The extra first row carries the code setLocale() understands as following the system, which
    // makes eight rows with the seven languages.
    items.append(
        { locale_codes::kSystem.toString(), table.t(QStringLiteral("common.followSystem")) });
    items.append(locale_codes::options());
    return items;
}

} // namespace vt
