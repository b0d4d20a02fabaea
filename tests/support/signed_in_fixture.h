#pragma once

// Alice's engine against the demo backend for feature tests: the chat synchronisation
// fixture's services, the texts in English (or VT_SCREENSHOT_LANG), the toasts the engine
// shows, and, when composed, the routes, factories and slots as the app composes them.
#include "../domain/chat_sync/chat_sync_fixture.h"

#include "composition/composition.h"
#include "core/channel/messenger.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_saver.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "domain/session/session_guard_feed.h"

#include <functional>
#include <variant>

namespace vt::test {

// Records the addresses handed to the system instead of opening a browser or a dialer.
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

// Alice's engine on its services alone (signed in by startSignedIn()), its texts loaded and
// its toasts collected.
struct SignedInFixture : ChatSyncFixture {
    QStringList toasts;

    SignedInFixture()
    {
        const QString language = qEnvironmentVariable("VT_SCREENSHOT_LANG");
        container->get<AppI18n>().loadNow(language.isEmpty() ? QStringLiteral("en") : language);
        QObject::connect(&container->get<NoticeBus>(), &NoticeBus::noticePosted,
            &container->get<NoticeBus>(), [this](const AppNotice& n) {
                if (const auto* t = std::get_if<ToastNotice>(&n)) {
                    toasts << t->text;
                }
            });
    }

    [[nodiscard]] QString tr(const char* key) const { return tr(QString::fromLatin1(key)); }
    [[nodiscard]] QString tr(const QByteArray& key) const { return tr(QString::fromLatin1(key)); }
    [[nodiscard]] QString tr(const QString& key) const { return container->get<AppI18n>().t(key); }

    // What the backend received on a path: how many requests, and the last body.
    [[nodiscard]] int requests(const QString& path)
    {
        return int(demo.loopback().requestsTo(path).size());
    }
    [[nodiscard]] int requests(const char* path) { return requests(QString::fromLatin1(path)); }
    [[nodiscard]] QJsonObject lastBody(const QString& path)
    {
        const auto list = demo.loopback().requestsTo(path);
        return list.isEmpty() ? QJsonObject() : list.constLast().json();
    }
    [[nodiscard]] QJsonObject lastBody(const char* path)
    {
        return lastBody(QString::fromLatin1(path));
    }
};

// The same engine composed as the app composes the main window (routes, factories, slots,
// hooks, the session guard's feed), with system launches recorded; pages are reached through
// the router as the shell reaches them.
struct ComposedFixture : SignedInFixture {
    // Runs on the fixture once its services stand (the launcher already the recording one)
    // and before the composition reads them: where a test replaces a service or sets the
    // clock.
    using BeforeCompose = std::function<void(ComposedFixture&)>;

    RecordingLauncher* launcher = nullptr;
    std::unique_ptr<QObject> holder;

    explicit ComposedFixture(const BeforeCompose& beforeCompose = {})
    {
        launcher = &container->override<UrlLauncher, RecordingLauncher>(
            std::make_unique<RecordingLauncher>());
        // The engine's end of the host channels, as every engine has one (no host answers).
        container->provide<MessengerEnd>((new Messenger(container.get()))->app());
        if (beforeCompose) {
            beforeCompose(*this);
        }
        composeMainWindow(*container);
        container->get<SessionGuardFeed>();
    }
    ~ComposedFixture() { holder.reset(); }

    // Signed in, caught up and past start-up.
    void start()
    {
        startSignedIn();
        session().markReady();
    }

    [[nodiscard]] AppRouter& router() const { return container->get<AppRouter>(); }
    [[nodiscard]] QString top() const { return router().location(); }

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
        const QVariantList prepared = router().preparePage(router().depth() - 1);
        const QVariantMap properties = prepared.value(1).toMap();
        router().adoptPage(holder.get(), properties);
        const QVariantMap child = properties.value(QStringLiteral("childProperties")).toMap();
        if (auto* own
            = qobject_cast<T*>(child.value(QStringLiteral("controller")).value<QObject*>())) {
            return own;
        }
        return qobject_cast<T*>(properties.value(QStringLiteral("controller")).value<QObject*>());
    }
};

} // namespace vt::test
