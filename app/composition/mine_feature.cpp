/*
 * Connects the personal pages (settings, accounts, about, profile, security, QR code and scanning)
 * to the controllers behind them. Each page is registered as a path, a QML address and a factory
 * that receives the container and the route's arguments and returns a new controller. Pages that
 * need the same services share one named factory, while the others use a lambda at the point of
 * registration. Services are looked up when a factory runs, so registration itself builds no
 * controller. The exception is HomePages, which is fetched at once and must be obtainable from the
 * container by then.
 */
#include "composition/composition.h"
#include "composition/features.h"

#include "core/config/app_config.h"
#include "core/i18n/app_i18n.h"
#include "core/i18n/locale_controller.h"
#include "core/media/media_picker.h"
#include "core/media/media_saver.h"
#include "core/net/api_client.h"
#include "core/notify/notice_bus.h"
#include "core/platform/app_version_source.h"
#include "core/platform/call_self_check_sheet.h"
#include "core/platform/call_self_check_switch.h"
#include "core/platform/platform_adapters.h"
#include "core/router/app_router.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "data/api/scan_api.h"
#include "data/repo/profile_repository.h"
#include "data/store/saved_accounts_store.h"
#include "data/store/session_store.h"
#include "domain/group_admin/group_admin_repository.h"
#include "domain/mine/app_update_flow.h"
#include "domain/session/session_service.h"
#include "domain/window/link_opener.h"
#include "features/home/home_pages.h"
#include "features/mine/about_controller.h"
#include "features/mine/account_change_controller.h"
#include "features/mine/accounts_controller.h"
#include "features/mine/mine_controller.h"
#include "features/mine/password_change_controller.h"
#include "features/mine/profile_controller.h"
#include "features/mine/qr_code_controller.h"
#include "features/mine/scan_controller.h"
#include "features/mine/secure_controller.h"
#include "features/mine/setting_controller.h"

namespace vt {

namespace {

// Serves four pages: the settings page and its notification, display and call pages. Each call
// makes a separate controller, so what these pages have in common must live in the services, not
// in controller fields. The route arguments are left unnamed because they are not used. Designated
// initializers have to follow the order in which the Services fields are declared, so a new field
// goes in at its declared place.
QObject* settingController(ServiceContainer& s, const QVariantMap&)
{
    return new SettingController(SettingController::Services {
        .session = s.get<SessionStore>(),
        .sessions = s.get<SessionService>(),
        .locale = s.get<LocaleController>(),
        .i18n = s.get<AppI18n>(),
        .router = s.get<AppRouter>(),
        .dialogs = s.get<Dialogs>(),
        .version = s.get<AppVersionInfoProvider>(),
        .selfCheckSwitch = s.get<CallSelfCheckSwitch>(),
        .selfCheckSheet = s.get<CallSelfCheckSheet>(),
    });
}

// Serves the about, feature and document pages, each with a controller of its own. The support
// contacts are passed beside the services and are read from the settings again on every call.
QObject* aboutController(ServiceContainer& s, const QVariantMap&)
{
    return new AboutController(
        AboutController::Services {
            .session = s.get<SessionStore>(),
            .router = s.get<AppRouter>(),
            .updates = s.get<AppUpdateFlow>(),
            .uninstaller = s.get<AppUninstaller>(),
            .version = s.get<AppVersionInfoProvider>(),
            .dialogs = s.get<Dialogs>(),
            .i18n = s.get<AppI18n>(),
            .notices = s.get<NoticeBus>(),
            .links = s.get<LinkOpener>(),
            .flags = s.get<DesktopFlags>(),
        },
        SupportContacts::fromSettings());
}

// Bundles what the password change and the account change both need, so a new dependency of their
// common steps is added in one place. It is not a page factory itself: the two lambdas further
// down call it and pass the result to their controller's constructor.
CodeStepsController::Services codeSteps(ServiceContainer& s)
{
    return CodeStepsController::Services {
        .session = s.get<SessionStore>(),
        .profile = s.get<ProfileRepository>(),
        .notices = s.get<NoticeBus>(),
        .i18n = s.get<AppI18n>(),
        .router = s.get<AppRouter>(),
        .api = s.get<ApiClient>(),
        .clock = s.get<Clock>(),
    };
}

// Serves the security page and the account cancel page. The password and account change pages sit
// under the same path prefix but take their services from codeSteps instead.
QObject* secureController(ServiceContainer& s, const QVariantMap&)
{
    return new SecureController(SecureController::Services {
        .session = s.get<SessionStore>(),
        .sessions = s.get<SessionService>(),
        .profile = s.get<ProfileRepository>(),
        .router = s.get<AppRouter>(),
        .dialogs = s.get<Dialogs>(),
        .notices = s.get<NoticeBus>(),
        .i18n = s.get<AppI18n>(),
        .api = s.get<ApiClient>(),
    });
}

} // namespace

// Paths must match what other code navigates to, letter for letter, since they are plain strings
// here.
void registerMineFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    // The me tab's body in the phone shell and the desktop frame's panel.
    s.get<HomePages>().set(QStringLiteral("mine"),
        { Composition::qml("Mine", "MinePage"), [&s](const QVariantMap&) -> QObject* {
             // A home page factory is given only the arguments, not the container, so this lambda
             // has to capture the container by reference. The container must therefore outlive the
             // entry in HomePages.
             return new MineController(s.get<SessionStore>(), s.get<AppRouter>());
         } });

    // The same function is passed for this page and the three below it; only the path and the QML
    // page differ.
    app.page(QStringLiteral("/mine/setting"), Composition::qml("Mine", "SettingPage"),
        settingController);
    app.page(QStringLiteral("/mine/setting/notification"),
        Composition::qml("Mine", "NotificationSettingPage"), settingController);
    app.page(QStringLiteral("/mine/setting/display"),
        Composition::qml("Mine", "DisplaySettingPage"), settingController);
    app.page(QStringLiteral("/mine/setting/call"), Composition::qml("Mine", "CallSettingPage"),
        settingController);
    app.page(QStringLiteral("/mine/accounts"), Composition::qml("Mine", "AccountsPage"),
        [](ServiceContainer& c, const QVariantMap&) -> QObject* {
            // The services come from the container handed to the factory, so this lambda captures
            // nothing and depends on no local of the registering function.
            return new AccountsController(AccountsController::Services {
                .accounts = c.get<SavedAccountsStore>(),
                .session = c.get<SessionStore>(),
                .sessions = c.get<SessionService>(),
                .router = c.get<AppRouter>(),
                .dialogs = c.get<Dialogs>(),
                .notices = c.get<NoticeBus>(),
                .i18n = c.get<AppI18n>(),
                .flags = c.get<DesktopFlags>(),
            });
        });
    // This page and the next two differ in their QML only. A service added to aboutController
    // reaches the three of them.
    app.page(QStringLiteral("/mine/about"), Composition::qml("Mine", "AboutPage"), aboutController);
    app.page(QStringLiteral("/mine/about/feature"), Composition::qml("Mine", "FeaturePage"),
        aboutController);
    app.page(QStringLiteral("/mine/doc"), Composition::qml("Mine", "DocPage"), aboutController);

    // The account pages.
    app.page(QStringLiteral("/mine/profile"), Composition::qml("Mine", "ProfilePage"),
        [](ServiceContainer& c, const QVariantMap&) -> QObject* {
            // The picker is asked for here, so opening the profile page also makes the media
            // picker and the file chooser beneath it if they do not exist yet.
            return new ProfileController(ProfileController::Services {
                .session = c.get<SessionStore>(),
                .profile = c.get<ProfileRepository>(),
                .picker = c.get<MediaPicker>(),
                .notices = c.get<NoticeBus>(),
                .i18n = c.get<AppI18n>(),
                .router = c.get<AppRouter>(),
            });
        });
    app.page(
        QStringLiteral("/mine/secure"), Composition::qml("Mine", "SecurePage"), secureController);
    app.page(QStringLiteral("/mine/secure/cancel"), Composition::qml("Mine", "AccountCancelPage"),
        secureController);
    app.page(QStringLiteral("/mine/secure/password"),
        Composition::qml("Mine", "PasswordChangePage"),
        [](ServiceContainer& c, const QVariantMap&) -> QObject* {
            // The session service goes in as a second argument because the bundle from codeSteps
            // holds the session store but not the service.
            return new PasswordChangeController(codeSteps(c), c.get<SessionService>());
        });
    app.page(QStringLiteral("/mine/secure/account"), Composition::qml("Mine", "AccountChangePage"),
        [](ServiceContainer& c, const QVariantMap&) -> QObject* {
            // The bundle alone is enough here; the account change is given no session service.
            return new AccountChangeController(codeSteps(c));
        });

    // The own QR code, or a group's with "?group_id=".
    app.page(QStringLiteral("/index/qrcode"), Composition::qml("Mine", "QrCodePage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            // The argument map is read under the key "groupId". When the key is absent, value()
            // gives an invalid variant and toString() makes it an empty string, so the controller
            // gets an empty id for the own code and a filled one for a group's.
            return new QrCodeController(
                QrCodeController::Services {
                    .session = c.get<SessionStore>(),
                    .groups = c.get<GroupAdminRepository>(),
                    .saver = c.get<MediaSaver>(),
                    .notices = c.get<NoticeBus>(),
                    .i18n = c.get<AppI18n>(),
                    .router = c.get<AppRouter>(),
                    .flags = c.get<DesktopFlags>(),
                },
                args.value(QStringLiteral("groupId")).toString());
        });
    app.page(QStringLiteral("/index/scan"), Composition::qml("Mine", "ScanPage"),
        [](ServiceContainer& c, const QVariantMap&) -> QObject* {
            // Takes no route arguments: whatever the scan leads to is worked out from the services
            // given here.
            return new ScanController(ScanController::Services {
                .flags = c.get<DesktopFlags>(),
                .i18n = c.get<AppI18n>(),
                .config = c.get<AppConfig>(),
                .scans = c.get<ScanApi>(),
                .picker = c.get<MediaPicker>(),
                .router = c.get<AppRouter>(),
                .notices = c.get<NoticeBus>(),
                .dialogs = c.get<Dialogs>(),
                .links = c.get<LinkOpener>(),
            });
        });
}

} // namespace vt
