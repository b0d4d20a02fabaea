/*
 * Holds the fixed table of selectable languages, with an exact membership test over it and a
 * readable text form of a choice.
 */
#include "core/i18n/locale_choice.h"

namespace vt {

QString LocaleChoice::toString() const
{
    return QStringLiteral("LocaleChoice(%1, followsSystem: %2)")
        .arg(code, followsSystem ? QStringLiteral("true") : QStringLiteral("false"));
}

namespace locale_codes {

const QList<LocaleOption>& options()
{
    // Built on the first call and then shared by reference. Every code must match a table file
    // name and the spelling codeOf() returns.
    static const QList<LocaleOption> list {
        { QStringLiteral("zh-Hans"), QStringLiteral("简体中文") },
        { QStringLiteral("zh-Hant"), QStringLiteral("繁體中文") },
        { QStringLiteral("en"), QStringLiteral("English") },
        { QStringLiteral("ja"), QStringLiteral("日本語") },
        { QStringLiteral("es"), QStringLiteral("Español") },
        { QStringLiteral("fr"), QStringLiteral("Français") },
        { QStringLiteral("de"), QStringLiteral("Deutsch") },
    };
    return list;
}

bool isSupported(const QString& code)
{
    // Exact, case-sensitive comparison: "zh-hans" is refused, and so is "system".
    for (const LocaleOption& option : options()) {
        if (option.code == code) {
            return true;
        }
    }
    return false;
}

} // namespace locale_codes

} // namespace vt
