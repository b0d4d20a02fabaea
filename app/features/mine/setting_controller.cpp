/*
 * Backs the settings pages with values read live from the session store, the locale controller and
 * the self-check switch; their signals are passed on so that QML reads them again. What it holds
 * itself is the version name, the selected section and the busy flag. The switches write a changed
 * copy of the settings back to the store. The language choice and the sign-out run as coroutines
 * that wait for a dialog and go on only after an answer that asks for it.
 */
#include "features/mine/setting_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/i18n/locale_controller.h"
#include "core/platform/app_version_source.h"
#include "core/platform/call_self_check_sheet.h"
#include "core/platform/call_self_check_switch.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "core/util/spawn.h"
#include "data/store/session_store.h"
#include "domain/session/session_service.h"

#include <QQmlComponent>

#include <QQmlEngine>
#include <algorithm>
#include <cmath>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

const QString kSettingTag = QStringLiteral("[设置]");

// The pages the settings rows lead to.
const QStringList kDestinations {
    QStringLiteral("/mine/profile"),
    QStringLiteral("/mine/secure"),
    QStringLiteral("/mine/setting/notification"),
    QStringLiteral("/mine/setting/display"),
    QStringLiteral("/mine/setting/call"),
    QStringLiteral("/mine/doc"),
    QStringLiteral("/mine/about"),
    QStringLiteral("/mine/accounts"),
};

} // namespace

SettingController::SettingController(const Services& services, QObject* parent)
    : QObject(parent)
    , m_session(services.session)
    , m_sessions(services.sessions)
    , m_locale(services.locale)
    , m_i18n(services.i18n)
    , m_router(services.router)
    , m_dialogs(services.dialogs)
    , m_version(services.version)
    , m_selfCheckSwitch(services.selfCheckSwitch)
    , m_selfCheckSheet(services.selfCheckSheet)
{
    // Both signals are needed: the switch adds or removes the features section, and section() may
    // fall back or return with it though m_section has not changed.
    connect(&m_selfCheckSwitch, &CallSelfCheckSwitch::changed, this, [this] {
        Q_EMIT featuresChanged();
        Q_EMIT sectionChanged();
    });
    connect(&m_session, &SessionStore::stateChanged, this, &SettingController::settingChanged);
    connect(&m_locale, &LocaleController::choiceChanged, this, &SettingController::languageChanged);
    // The language label and the picker's rows are built from the translations, so a change there
    // renews them even when the choice stays the same.
    connect(&m_i18n, &AppI18n::changed, this, &SettingController::languageChanged);
    // Read in the background; until it arrives versionName gives kDefaultVersion.
    spawn(loadVersion(), kSettingTag, QStringLiteral("读版本失败"));
}

OwnedTask<> SettingController::loadVersion()
{
    const AppVersionInfo info = co_await m_version.get();
    // An empty name keeps the default, and a name equal to the one shown raises no signal.
    if (!info.name.isEmpty() && info.name != m_versionName) {
        m_versionName = info.name;
        Q_EMIT versionChanged();
    }
}

bool SettingController::voice() const
{
    return m_session.state().setting.voiceStatus;
}

bool SettingController::vibrate() const
{
    return m_session.state().setting.vibrateStatus;
}

bool SettingController::circleAvatar() const
{
    return m_session.state().setting.circleAvatar;
}

QString SettingController::languageLabel() const
{
    return m_locale.labelOf(m_i18n);
}

bool SettingController::callSelfCheckRow() const
{
    return m_selfCheckSwitch.on();
}

void SettingController::openCallSelfCheck(QQuickItem* context)
{
    if (callSelfCheckRow()) {
        // Plain: the sheet is its own once shown and may outlive the page.
        spawn(this, m_selfCheckSheet.show(context), kSettingTag, QStringLiteral("保活自检打不开"));
    }
}

QString SettingController::currentCode() const
{
    return m_locale.followsSystem() ? locale_codes::kSystem.toString() : m_locale.code();
}

QVariantList SettingController::languageOptions() const
{
    QVariantList rows;
    for (const LocaleOption& option : LocaleController::pickerItems(m_i18n)) {
        rows.append(QVariantMap {
            { QStringLiteral("code"), option.code }, { QStringLiteral("label"), option.label } });
    }
    return rows;
}

QVariantList SettingController::sections() const
{
    // The order here is the display order, and Account stays first because section() falls back to
    // the first entry.
    QVariantList out { Account, General };
    if (showFeatures()) {
        out << Features;
    }
    out << Help;
    return out;
}

int SettingController::section() const
{
    // m_section is kept while its section is hidden. With 2 selected and the switch off the list
    // is 0, 1, 3, so this gives 0; once the switch is on again it gives 2.
    return sections().contains(m_section) ? m_section : sections().constFirst().toInt();
}

double SettingController::categoryWidth(double available, double needed)
{
    // For 400 wide the base is 128; a need of 150.2 is rounded up to 151, under the cap of 200, so
    // the column is 151. For 1000 wide, 320 is clamped to 176. The base also wins over the cap: at
    // 150 wide the result is 96, not 75.
    const double base = std::clamp(available * 0.32, 96.0, 176.0);
    return std::max(base, std::min(std::ceil(needed), available * 0.5));
}

void SettingController::selectSection(int section)
{
    // Compared with the stored selection, not with section(), so a visible section can still be
    // chosen while the stored one is hidden.
    if (section == m_section || !sections().contains(section)) {
        return;
    }
    m_section = section;
    Q_EMIT sectionChanged();
}

void SettingController::open(const QString& path)
{
    // Only an exact match with the list is pushed; another path is ignored without a message.
    if (kDestinations.contains(path)) {
        m_router.push(path);
    }
}

void SettingController::back()
{
    if (m_router.canPop()) {
        m_router.pop();
    } else {
        m_router.go(QStringLiteral("/"));
    }
}

void SettingController::setVoice(bool on)
{
    m_session.applySetting(m_session.state().setting.copyWith(on));
}

void SettingController::setVibrate(bool on)
{
    // copyWith goes by position: voice, vibrate, circle avatar. The empty braces hold the place of
    // a setting this call does not give.
    m_session.applySetting(m_session.state().setting.copyWith({}, on));
}

void SettingController::setCircleAvatar(bool on)
{
    m_session.applySetting(m_session.state().setting.copyWith({}, {}, on));
}

void SettingController::pickLocale(QQuickItem* context)
{
    spawn(pickLocaleOver(context), kSettingTag, QStringLiteral("切换语言失败"));
}

OwnedTask<> SettingController::pickLocaleOver(QPointer<QQuickItem> context)
{
    // The component needs the engine of the page it opens over; a page already gone, or an item
    // without an engine, ends the choice here.
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine) {
        co_return;
    }
    // Lives in the coroutine's frame, so it lasts until the dialog has answered.
    QQmlComponent dialog(engine, QUrl(kLanguageDialogUrl));
    QVariantMap properties;
    properties.insert(QStringLiteral("options"), languageOptions());
    properties.insert(QStringLiteral("currentCode"), currentCode());
    const QVariant chosen = co_await m_dialogs.showDialog(context, &dialog, properties);
    // Only a string other than "cancel" counts as a code; an invalid QVariant, for one, ends here
    // with the language unchanged.
    if (chosen.metaType() != QMetaType::fromType<QString>()
        || chosen.toString() == QLatin1String("cancel")) {
        co_return;
    }
    co_await chooseLocale(chosen.toString());
}

QCoro::Task<> SettingController::chooseLocale(QString code)
{
    if (code.isEmpty()) {
        co_return;
    }
    co_await m_locale.setLocale(std::move(code));
}

void SettingController::confirmLogout(QQuickItem* context)
{
    spawn(confirmLogoutOver(context), kSettingTag, QStringLiteral("退出登录失败"));
}

OwnedTask<> SettingController::confirmLogoutOver(QPointer<QQuickItem> context)
{
    if (m_busy) {
        co_return;
    }
    ConfirmOptions options;
    options.confirmLabel = m_i18n.t(QStringLiteral("user.exit"));
    const bool yes = co_await m_dialogs.showZavixConfirm(
        context, m_i18n.t(QStringLiteral("user.exitLoginTip")), options);
    if (!yes) {
        co_return;
    }
    // Raised only after a yes, so the page is not busy while the question is open. Home is opened
    // after the sign-out has finished.
    m_busy = true;
    Q_EMIT busyChanged();
    co_await m_sessions.logout();
    m_busy = false;
    Q_EMIT busyChanged();
    m_router.go(QStringLiteral("/"));
}

} // namespace vt
