#pragma once

#include "../login/login_fixture.h"

#include "core/router/app_router.h"
#include "data/repo/contact_repository.h"
#include "data/repo/conversation_repository.h"
#include "features/home/home_controller.h"
#include "features/home/home_tab_index.h"

namespace vt::test {

// A signed-in engine's services against the demo backend, composed as the app composes them
// (the home feature's routes and frame in the route table).
struct HomeFixture : LoginFixture {
    explicit HomeFixture(DemoBackend& backend, bool desktopFeatures = true,
        const QString& userId = QStringLiteral("10001"),
        const QString& token = QStringLiteral("demo-token-alice"))
        : LoginFixture(backend, desktopFeatures)
    {
        session->signIn(userId, token);
    }

    // The current page as a view would get it: [url, properties], its controllers built and
    // held by `holder` (as a page item would hold them) until the next call.
    QVariantList preparedPage()
    {
        holder = std::make_unique<QObject>();
        const QVariantList prepared = router().preparePage(router().depth() - 1);
        router().adoptPage(holder.get(), prepared.value(1).toMap());
        return prepared;
    }

    // The controller built for the current page (the routed page's inside the frame page on
    // a framed route), else the frame's.
    template <typename T> [[nodiscard]] T* pageController()
    {
        const QVariantMap properties = preparedPage().value(1).toMap();
        const QVariantMap child = properties.value(QStringLiteral("childProperties")).toMap();
        if (auto* own
            = qobject_cast<T*>(child.value(QStringLiteral("controller")).value<QObject*>())) {
            return own;
        }
        return qobject_cast<T*>(properties.value(QStringLiteral("controller")).value<QObject*>());
    }

    [[nodiscard]] HomeTabIndex& tabIndex() const { return container().get<HomeTabIndex>(); }

    // Friends as the contact book stores them.
    void storeFriends(const QList<QPair<QString, QString>>& idAndName) const
    {
        auto& contacts = container().get<ContactRepository>();
        for (const auto& [id, name] : idAndName) {
            vt::test::await(contacts.upsertFromServer(QJsonObject { { QStringLiteral("id"), id },
                { QStringLiteral("displayName"), name }, { QStringLiteral("is_group"), 0 } }));
        }
    }

    std::unique_ptr<QObject> holder;
};

} // namespace vt::test
