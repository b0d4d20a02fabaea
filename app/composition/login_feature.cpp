/*
 * Registers the sign-in, registration and QR sign-in pages, each with a controller built from one
 * shared bundle of services. Signing in and adding an account use the same pages and factories
 * under different paths; a route argument tells the controllers which of the two is meant. A start
 * without a stored user gets the same sign-in page through SignedOutPage, which also names the
 * layout file for the window's width.
 */
#include "composition/composition.h"
#include "composition/features.h"
#include "composition/services/services.h"

#include "core/i18n/app_i18n.h"
#include "core/net/api_client.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/router/signed_out_page.h"
#include "core/store/credential_store.h"
#include "core/ui/desktop_flags.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "data/api/account_api.h"
#include "data/geo/geo_ip_service.h"
#include "data/store/session_store.h"
#include "domain/session/qr_login_session.h"
#include "domain/session/session_service.h"
#include "features/login/desktop_login_controller.h"
#include "features/login/login_controller.h"
#include "features/login/qr_login_controller.h"
#include "features/login/register_controller.h"

namespace vt {

namespace {

// The argument alone decides, not the path. The comparison is exact: "addAccount" gives true,
// while "addaccount" or a missing mode gives false.
bool addAccountMode(const QVariantMap& args)
{
    return args.value(QStringLiteral("mode")).toString() == QLatin1String("addAccount");
}

} // namespace

// The QR session is passed as a function, so a controller can ask for a new one whenever it needs
// it. That function holds the container by reference, which must outlive the controllers.
LoginServices loginServices(ServiceContainer& s)
{
    return LoginServices {
        .i18n = s.get<AppI18n>(),
        .notices = s.get<NoticeBus>(),
        .router = s.get<AppRouter>(),
        .session = s.get<SessionStore>(),
        .sessions = s.get<SessionService>(),
        .flags = s.get<DesktopFlags>(),
        .clock = s.get<Clock>(),
        .prefs = s.get<CredentialStore>(),
        .account = s.get<AccountApi>(),
        .geo = s.get<GeoIpService>(),
        .newQrSession = [&s] { return newQrLoginSession(s); },
    };
}

// The page addresses are captured by copy where a lambda needs them, since these locals are gone
// when it runs.
void registerLoginFeature(Composition& app)
{
    // "/login" and "/mine/accounts/add": the sign-in form, and on wide windows the QR view.
    const Composition::ObjectsFactory signIn = [](ServiceContainer& s, const QVariantMap& args) {
        const LoginServices services = loginServices(s);
        // Declared as QObject* so that the variants below hold that type, not the concrete class.
        QObject* form = new LoginController(
            services, addAccountMode(args), args.value(QStringLiteral("account")).toString());
        // Made whatever the window's width, so both objects are there for either layout. Only the
        // form is told about the add-account mode.
        QObject* desktop = new DesktopLoginController(services);
        return QVariantMap { { QStringLiteral("controller"), QVariant::fromValue(form) },
            { QStringLiteral("desktopController"), QVariant::fromValue(desktop) } };
    };
    const QUrl loginPage = Composition::qml("Login", "LoginPage");
    app.pageWith(QStringLiteral("/login"), loginPage, signIn);
    app.pageWith(QStringLiteral("/mine/accounts/add"), loginPage, signIn);
    // A start with no stored user opens on the sign-in page, in the layout for its window.
    app.services().factory<SignedOutPage>([loginPage](ServiceContainer& s) {
        auto page = std::make_unique<SignedOutPage>();
        // Called with a width each time, so the layout is chosen for the window at hand and not
        // when the page is registered.
        page->setFiles([loginPage, &s](double width) {
            // The width is weighed together with the desktop features, not alone. A wide result
            // gives LoginPage and LoginWideLayout, any other LoginPage and LoginNarrowLayout.
            const bool wide = DesktopFlags::isWide(s.get<DesktopFlags>().features(), width);
            return QList<QUrl> { loginPage,
                Composition::qml("Login", wide ? "LoginWideLayout" : "LoginNarrowLayout") };
        });
        return page;
    });

    const Composition::ControllerFactory registration
        = [](ServiceContainer& s, const QVariantMap& args) -> QObject* {
        // Each visit gets a new controller, with the mode read from that visit's arguments.
        return new RegisterController(loginServices(s), addAccountMode(args));
    };
    const QUrl registerPage = Composition::qml("Login", "RegisterPage");
    app.page(QStringLiteral("/login/register"), registerPage, registration);
    app.page(QStringLiteral("/mine/accounts/add/register"), registerPage, registration);

    app.page(QStringLiteral("/login/qrlogin"), Composition::qml("Login", "QrLoginPage"),
        [](ServiceContainer& s, const QVariantMap& args) -> QObject* {
            // A route without a token passes an empty string.
            return new QrLoginController(
                loginServices(s), args.value(QStringLiteral("token")).toString());
        });
}

} // namespace vt
