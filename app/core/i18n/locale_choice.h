#pragma once

#include <QList>
#include <QString>

namespace vt {

// The language state: one of the seven codes, and whether it comes from the system rather
// than from the user's choice.
struct LocaleChoice {
    QString code;
    bool followsSystem = false;

    friend bool operator==(const LocaleChoice&, const LocaleChoice&) = default;
    [[nodiscard]] QString toString() const;
};

// A selectable language of the picker.
struct LocaleOption {
    QString code;
    QString label;

    friend bool operator==(const LocaleOption&, const LocaleOption&) = default;
};

namespace locale_codes {
// The code of the picker's first option: follow the system.
inline constexpr QStringView kSystem = u"system";
// The code used when nothing else applies.
inline constexpr QStringView kFallback = u"en";

// The seven languages in their picker order, with their native labels.
[[nodiscard]] const QList<LocaleOption>& options();
[[nodiscard]] bool isSupported(const QString& code);
} // namespace locale_codes

} // namespace vt
