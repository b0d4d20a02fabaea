#pragma once

#include "core/i18n/locale_choice.h"

#include <QLocale>
#include <QObject>

#include <QCoroTask>

#include <optional>

namespace vt {

class AppI18n;
class CredentialStore;
class SystemLocales;

// The language choice of an engine: an explicit language kept in the "language" preference,
// or the system's languages mapped to one of the seven codes. Every change loads the new
// table first, so whatever reacts to the choice already reads the new texts.
class LocaleController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString code READ code NOTIFY choiceChanged)
    Q_PROPERTY(bool followsSystem READ followsSystem NOTIFY choiceChanged)
public:
    // Reads the preference store, which must be initialised.
    LocaleController(AppI18n& i18n, SystemLocales& system, CredentialStore& prefs);

    [[nodiscard]] LocaleChoice choice() const { return m_choice; }
    [[nodiscard]] QString code() const { return m_choice.code; }
    [[nodiscard]] bool followsSystem() const { return m_choice.followsSystem; }

    // A language code, or "system". Failures (a table that cannot be loaded) reach the
    // caller and change nothing.
    QCoro::Task<> setLocale(QString code);
    QCoro::Task<> setSystem();
    // The system's languages changed: follow them while following the system.
    QCoro::Task<> syncWithSystem();

    [[nodiscard]] QString systemLocaleCode() const;
    // The stored choice when it is one of the seven codes, else the system's code.
    [[nodiscard]] static LocaleChoice initialChoice(
        const SystemLocales& system, const CredentialStore& prefs);
    [[nodiscard]] static QString systemLocaleCode(const SystemLocales& system);

    // One of the seven codes for a BCP 47 name ("zh-HK", "fr_FR", "zh-Hant"), or none.
    [[nodiscard]] static std::optional<QString> codeOf(const QString& localeName);
    [[nodiscard]] static QLocale uiLocaleOf(const QString& code);
    [[nodiscard]] static QString languageLabelOf(const QString& code);
    [[nodiscard]] QString labelOf(const AppI18n& table) const;
    [[nodiscard]] static QList<LocaleOption> pickerItems(const AppI18n& table);

Q_SIGNALS:
    void choiceChanged();

private:
    void apply(LocaleChoice next);

    AppI18n& m_i18n;
    SystemLocales& m_system;
    CredentialStore& m_prefs;
    LocaleChoice m_choice;
};

} // namespace vt
