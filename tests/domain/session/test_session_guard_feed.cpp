/*
 * Walks the real session store through its states and checks that the route guard and the router's
 * path follow: the splash page until the store is ready, then the login page, the home page and
 * the login page again. The feed ties store and guard together and is fetched for that effect
 * alone, before the changes a test wants to see followed.
 */
#include "../../data/store/store_fixture.h"
#include "test_main.h"

#include "core/router/app_router.h"
#include "core/router/session_guard.h"
#include "core/ui/desktop_flags.h"
#include "data/store/session_store.h"
#include "domain/session/session_guard_feed.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vt;

// The guard follows the real session store: signed in = a token and a user.
class TestSessionGuardFeed : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void followsTheSessionStore()
    {
        StoreFixture f;
        auto& store = f.container->get<SessionStore>();
        auto& guard = f.container->get<SessionGuard>();
        f.container->get<DesktopFlags>().setFeatures(false);
        auto& router = f.container->get<AppRouter>();
        // The result is dropped: the call is there so that the feed exists before the store
        // changes below.
        f.container->get<SessionGuardFeed>();
        QSignalSpy changes(&guard, &SessionGuard::changed);

        QVERIFY(!guard.ready());
        QCOMPARE(router.path(), QStringLiteral("/splash"));

        store.markReady();
        QCOMPARE(changes.count(), 1);
        QCOMPARE(router.path(), QStringLiteral("/login"));

        UserInfo user;
        user.userId = QStringLiteral("u1");
        store.applyLogin(user, QStringLiteral("tok"));
        QVERIFY(guard.loggedIn());
        QCOMPARE(router.path(), QStringLiteral("/"));

        // A settings change leaves both flags as they are: the guard stays quiet.
        const int before = int(changes.count());
        store.applySetting(AppSetting {}.copyWith(false));
        QCOMPARE(changes.count(), before);

        store.clearSession();
        QVERIFY(!guard.loggedIn());
        QVERIFY(guard.ready());
        QCOMPARE(router.path(), QStringLiteral("/login"));
    }

    void restoredSessionStartsSignedIn()
    {
        StoreFixture f;
        UserInfo user;
        user.userId = QStringLiteral("u2");
        f.container->get<SessionStore>().applyLogin(user, QStringLiteral("tok"));
        // The new services have only stored data to start from. Nobody calls markReady() on the
        // new store, so the guard is signed in but not ready.
        f.restart();
        f.container->get<SessionGuardFeed>();
        const auto& guard = f.container->get<SessionGuard>();
        QVERIFY(guard.loggedIn());
        QVERIFY(!guard.ready());
    }
};

VT_TEST_GUILESS_MAIN(TestSessionGuardFeed)
#include "test_session_guard_feed.moc"
