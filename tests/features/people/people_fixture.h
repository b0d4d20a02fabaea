/*
 * Sets up a signed-in app whose pages can be driven through their controllers. The constructor
 * swaps in a recording launcher, composes the app into the inherited container, loads the texts
 * and begins to collect toasts; start() then signs in and marks the session ready. After that
 * open() pushes a route and hands back the controller prepared for it, while requests() and
 * lastBody() read what the demo backend was sent.
 */
#pragma once

#include "../../domain/chat_sync/chat_sync_fixture.h"

#include "composition/composition.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_saver.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/desktop_flags.h"
#include "domain/session/session_guard_feed.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <variant>

namespace vt::test {

// Records the addresses handed to the system instead of opening a dialer.
class RecordingLauncher final : public UrlLauncher {
public:
    QList<QUrl> launched;
    bool answer = false;
    bool launch(const QUrl& url) override
    {
        launched << url;
        return answer;
    }
};

// Alice signed in against the demo backend with a live connection, her engine composed as
// the app composes it (routes, factories, slots), English texts.
struct PeopleFixture : ChatSyncFixture {
    QStringList toasts;
    RecordingLauncher* launcher = nullptr;
    // Owner of the controllers that open() and current() hand out: replacing it ends the earlier
    // ones.
    std::unique_ptr<QObject> holder;

    PeopleFixture()
    {
        // Replaced before the composition runs, so nothing composed below can pick up another
        // launcher first.
        launcher = &container->override<UrlLauncher, RecordingLauncher>(
            std::make_unique<RecordingLauncher>());
        composeMainWindow(*container);
        const QString language = qEnvironmentVariable("VT_SCREENSHOT_LANG");
        container->get<AppI18n>().loadNow(language.isEmpty() ? QStringLiteral("en") : language);
        container->get<SessionGuardFeed>();
        QObject::connect(&container->get<NoticeBus>(), &NoticeBus::noticePosted,
            &container->get<NoticeBus>(), [this](const AppNotice& n) {
                if (const auto* t = std::get_if<ToastNotice>(&n)) {
                    toasts << t->text;
                }
            });
    }
    // Runs before the base fixture is torn down, so the held controllers go while the container
    // still exists.
    ~PeopleFixture() { holder.reset(); }

    void start()
    {
        startSignedIn();
        session().markReady();
    }

    [[nodiscard]] AppRouter& router() const { return container->get<AppRouter>(); }
    [[nodiscard]] QString tr(const char* key) const
    {
        return container->get<AppI18n>().t(QString::fromLatin1(key));
    }

    // Navigates and answers the controller the composition built for the page, held (as a
    // page would hold it) until the next call.
    template <typename T> T* open(const QString& location)
    {
        router().push(location);
        return current<T>();
    }
    template <typename T> T* current()
    {
        holder = std::make_unique<QObject>();
        // The top route has index depth - 1; entry 1 of its prepared list holds the page's
        // properties.
        const QVariantList prepared = router().preparePage(router().depth() - 1);
        const QVariantMap properties = prepared.value(1).toMap();
        router().adoptPage(holder.get(), properties);
        const QVariantMap child = properties.value(QStringLiteral("childProperties")).toMap();
        // A wrapped page carries its controller in childProperties, so that one is tried first,
        // then the page's own; a controller of another type gives null.
        if (auto* own
            = qobject_cast<T*>(child.value(QStringLiteral("controller")).value<QObject*>())) {
            return own;
        }
        return qobject_cast<T*>(properties.value(QStringLiteral("controller")).value<QObject*>());
    }
    [[nodiscard]] QString top() const { return router().location(); }

    [[nodiscard]] int requests(const char* path)
    {
        return int(demo.loopback().requestsTo(QString::fromLatin1(path)).size());
    }
    [[nodiscard]] QJsonObject lastBody(const char* path)
    {
        const auto list = demo.loopback().requestsTo(QString::fromLatin1(path));
        // An empty object when the path has had no request.
        return list.isEmpty() ? QJsonObject() : list.constLast().json();
    }
};

} // namespace vt::test
