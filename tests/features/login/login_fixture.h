#pragma once

#include "../../domain/session/session_fixture.h"

#include "../../core/net/api_fixture.h"

#include "composition/composition.h"
#include "composition/features.h"
#include "core/i18n/app_i18n.h"
#include "core/router/app_router.h"
#include "core/ui/desktop_flags.h"
#include "core/util/service_container.h"
#include "data/model/global_config.h"
#include "demo_backend.h"
#include "domain/session/session_guard_feed.h"
#include "features/login/login_services.h"

#include <QJsonDocument>

#include <QPointer>

#include <memory>
#include <variant>

namespace vt::test {

// The notices posted on an engine's bus.
struct NoticeLog {
    QStringList toasts;
    int relogins = 0;

    explicit NoticeLog(NoticeBus& bus)
    {
        QObject::connect(&bus, &NoticeBus::noticePosted, &bus, [this](const AppNotice& n) {
            if (const auto* t = std::get_if<ToastNotice>(&n)) {
                toasts << t->text;
            } else {
                ++relogins;
            }
        });
    }
};

// An engine's services against the demo backend with its seed users, with the router, the
// session guard and the English table loaded. Each fixture starts from empty preferences.
struct LoginFixture {
    DemoBackend& demo;
    std::unique_ptr<SessionFixture> session;
    std::unique_ptr<NoticeLog> notices;

    explicit LoginFixture(DemoBackend& backend, bool desktopFeatures = false)
        : demo(backend)
        , session(std::make_unique<SessionFixture>(backend.loopback()))
    {
        auto& c = *session->container;
        composeMainWindow(c);
        // English, unless screenshots are asked for in another language.
        const QString language = qEnvironmentVariable("VT_SCREENSHOT_LANG");
        c.get<AppI18n>().loadNow(language.isEmpty() ? QStringLiteral("en") : language);
        c.get<DesktopFlags>().setFeatures(desktopFeatures);
        c.get<SessionGuardFeed>();
        notices = std::make_unique<NoticeLog>(c.get<NoticeBus>());
        session->session().markReady();
    }

    [[nodiscard]] ServiceContainer& container() const { return *session->container; }
    // What the sign-in feature's factory hands its controllers.
    [[nodiscard]] LoginServices services() const { return loginServices(container()); }

    // The controller the composition builds for the router's top page, owned by the caller.
    template <typename T> [[nodiscard]] std::unique_ptr<T> topController() const
    {
        AppRouter& r = router();
        const QVariantMap properties = r.preparePage(r.depth() - 1).value(1).toMap();
        QObject* built = properties.value(QStringLiteral("controller")).value<QObject*>();
        if (built) {
            built->setParent(nullptr);
        }
        r.adoptPage(nullptr, properties); // the rest of what was built
        return std::unique_ptr<T>(qobject_cast<T*>(built));
    }
    [[nodiscard]] SessionStore& store() const { return session->session(); }
    [[nodiscard]] AppRouter& router() const { return container().get<AppRouter>(); }
    [[nodiscard]] CredentialStore& prefs() const { return session->prefs(); }
    [[nodiscard]] QString tr(const char* key) const
    {
        return container().get<AppI18n>().t(QString::fromLatin1(key));
    }

    // The demo backend's configuration, changed by `edit`, in force in the session.
    template <typename Edit> void applyConfig(Edit edit) const
    {
        GlobalConfig config = GlobalConfig::fromJson(demo.store().config());
        edit(config);
        store().applyConfig(config);
    }

    [[nodiscard]] int requestsTo(const char* path) const
    {
        return int(demo.loopback().requestsTo(QString::fromLatin1(path)).size());
    }
    [[nodiscard]] QJsonObject lastBodyTo(const char* path) const
    {
        const auto requests = demo.loopback().requestsTo(QString::fromLatin1(path));
        return requests.isEmpty() ? QJsonObject() : requests.constLast().json();
    }

    // The router's stack as locations, bottom first.
    [[nodiscard]] QStringList stack() const
    {
        QStringList out;
        for (const auto& page : router().pages()) {
            out << page.match.location;
        }
        return out;
    }
};

} // namespace vt::test
