#pragma once

#include "core/util/owned_task.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class AppI18n;
class AppRouter;
class AppVersionInfoProvider;
class CallSelfCheckSheet;
class CallSelfCheckSwitch;
class Dialogs;
class LocaleController;
class SessionService;
class SessionStore;

// The settings pages: where they lead, the three local switches, the display language, the
// running version and sign-out. The wide layout's selected section lives here, so it starts
// at "account" for every page opened.
class SettingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings routes")
    Q_PROPERTY(QString versionName READ versionName NOTIFY versionChanged)
    Q_PROPERTY(bool voice READ voice NOTIFY settingChanged)
    Q_PROPERTY(bool vibrate READ vibrate NOTIFY settingChanged)
    Q_PROPERTY(bool circleAvatar READ circleAvatar NOTIFY settingChanged)
    Q_PROPERTY(QString languageLabel READ languageLabel NOTIFY languageChanged)
    // "system" while the choice follows the system, else the chosen code.
    Q_PROPERTY(QString currentCode READ currentCode NOTIFY languageChanged)
    // [{ code, label }, ...] in the picker's order.
    Q_PROPERTY(QVariantList languageOptions READ languageOptions NOTIFY languageChanged)
    // The calls section: shown only while the call settings have a row here, which on this
    // platform is the debug self-check entry (its two permission rows take no space).
    Q_PROPERTY(bool showFeatures READ showFeatures NOTIFY featuresChanged)
    // The call settings' debug entry that opens the keep-alive self-check.
    Q_PROPERTY(bool callSelfCheckRow READ callSelfCheckRow NOTIFY featuresChanged)
    // The visible sections' indexes (account 0, general 1, features 2, help 3).
    Q_PROPERTY(QVariantList sections READ sections NOTIFY featuresChanged)
    // The section shown: the selected one when visible, else the first visible one.
    Q_PROPERTY(int section READ section NOTIFY sectionChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    enum Section { Account = 0, General = 1, Features = 2, Help = 3 };
    Q_ENUM(Section)

    static inline const QString kDefaultVersion = QStringLiteral("1.0.1");
    static inline const QString kLanguageDialogUrl
        = QStringLiteral("qrc:/qt/qml/Vantorell/Mine/LanguageDialog.qml");

    struct Services {
        SessionStore& session;
        SessionService& sessions;
        LocaleController& locale;
        AppI18n& i18n;
        AppRouter& router;
        Dialogs& dialogs;
        AppVersionInfoProvider& version;
        CallSelfCheckSwitch& selfCheckSwitch;
        CallSelfCheckSheet& selfCheckSheet;
    };

    explicit SettingController(const Services& services, QObject* parent = nullptr);

    [[nodiscard]] QString versionName() const { return m_versionName; }
    [[nodiscard]] bool voice() const;
    [[nodiscard]] bool vibrate() const;
    [[nodiscard]] bool circleAvatar() const;
    [[nodiscard]] QString languageLabel() const;
    [[nodiscard]] QString currentCode() const;
    [[nodiscard]] QVariantList languageOptions() const;
    [[nodiscard]] bool showFeatures() const { return callSelfCheckRow(); }
    [[nodiscard]] bool callSelfCheckRow() const;
    [[nodiscard]] QVariantList sections() const;
    [[nodiscard]] int section() const;
    [[nodiscard]] bool busy() const { return m_busy; }

    // The category column of the wide layout: 32 % of the width, 96 to 176, widened to
    // `needed` (the longest category name with its margins) while that leaves the rows at
    // least half of the width, so no category name is cut in any language.
    Q_INVOKABLE static double categoryWidth(double available, double needed = 0);

    Q_INVOKABLE void selectSection(int section);
    // One of the settings destinations ("/mine/profile", "/mine/accounts", ...).
    Q_INVOKABLE void open(const QString& path);
    // Back from the wide layout's header: pop, else home.
    Q_INVOKABLE void back();
    Q_INVOKABLE void setVoice(bool on);
    Q_INVOKABLE void setVibrate(bool on);
    Q_INVOKABLE void setCircleAvatar(bool on);
    // The language dialog over `context`, then the chosen language.
    Q_INVOKABLE void pickLocale(QQuickItem* context);
    OwnedTask<> pickLocaleOver(QPointer<QQuickItem> context);
    // "system" or one of the seven codes; the choice in force writes nothing.
    QCoro::Task<> chooseLocale(QString code);
    // The sign-out question over `context`; on yes signs out and goes home.
    Q_INVOKABLE void confirmLogout(QQuickItem* context);
    // The keep-alive self-check sheet over `context`.
    Q_INVOKABLE void openCallSelfCheck(QQuickItem* context);
    OwnedTask<> confirmLogoutOver(QPointer<QQuickItem> context);

Q_SIGNALS:
    void versionChanged();
    void settingChanged();
    void languageChanged();
    void sectionChanged();
    void busyChanged();
    void featuresChanged();

private:
    OwnedTask<> loadVersion();

    SessionStore& m_session;
    SessionService& m_sessions;
    LocaleController& m_locale;
    AppI18n& m_i18n;
    AppRouter& m_router;
    Dialogs& m_dialogs;
    AppVersionInfoProvider& m_version;
    CallSelfCheckSwitch& m_selfCheckSwitch;
    CallSelfCheckSheet& m_selfCheckSheet;
    QString m_versionName = kDefaultVersion;
    int m_section = Account;
    bool m_busy = false;
};

} // namespace vt
