/*
 * Runs the app's startup sequence against a loopback backend and checks where it lands: on sign-in
 * with nobody stored, on home with a stored session. Each test composes the fixture's container
 * before it builds the startup plan or the window, because both work from that container. A trail
 * hooked to the sequence collects the router's locations, while the window gives the class of the
 * page on screen. The backend and its demo data are shared by the tests, so traffic records are
 * cleared before each one.
 */
#include "../../domain/session/session_fixture.h"
#include "composition/services/services.h"
#include "test_main.h"

#include "await.h"
#include "composition/composition.h"
#include "core/router/app_router.h"
#include "core/ui/desktop_flags.h"
#include "core/util/service_container.h"
#include "demo_backend.h"
#include "domain/session/startup_hooks.h"
#include "domain/session/startup_sequence.h"
#include "log_capture.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

const QUrl kRootUrl(QStringLiteral("qrc:/qt/qml/Vantorell/Root/Root.qml"));

// The main window's root on a real window, over the fixture's container.
struct RootWindow {
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* root = nullptr;

    explicit RootWindow(ServiceContainer& container)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        container.attachTo(&engine);
    }
    // The window's content item is only the visual parent and does not own the root, so it is
    // deleted here. The destructor body runs before the members go, so window and engine still
    // exist at this point.
    ~RootWindow() { delete root; }

    bool load()
    {
        // A qrc URL loads synchronously, so create() can follow at once. The created item outlives
        // this local component.
        QQmlComponent component(&engine, kRootUrl);
        root = qobject_cast<QQuickItem*>(component.create());
        if (!root) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        window.resize(1280, 800);
        root->setParentItem(window.contentItem());
        // A visual parent does not size its children, so the root gets the window's size
        // explicitly.
        root->setSize(QSizeF(1280, 800));
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    [[nodiscard]] QQuickItem* page() const
    {
        // Looked up afresh on each call, since the current page changes with the router. Any
        // missing link gives null, but root itself must be set, so load() has to succeed first.
        auto* app = root->findChild<QQuickItem*>(QStringLiteral("rootApp"));
        auto* view = app ? app->property("routerView").value<QQuickItem*>() : nullptr;
        return view ? view->property("currentItem").value<QQuickItem*>() : nullptr;
    }
    [[nodiscard]] QString pageClass() const
    {
        // QML type names carry a generated suffix, which is why callers test with startsWith and
        // not for equality.
        const QQuickItem* p = page();
        return p ? QString::fromLatin1(p->metaObject()->className()) : QString();
    }
    [[nodiscard]] QString pageLabel() const
    {
        const QQuickItem* p = page();
        return p ? p->property("label").toString() : QString();
    }
};

// Every location the router shows, from the moment the sequence makes it.
struct RouterTrail {
    QStringList paths;
    void follow(StartupSequence& sequence, ServiceContainer& container)
    {
        // Has to be connected before run(), or the step that starts the recording could pass
        // unnoticed.
        QObject::connect(&sequence, &StartupSequence::stepFinished, &sequence,
            [this, &container](const QString& step) {
                if (step != u"sessionGuard"_qs) {
                    return;
                }
                auto& router = container.get<AppRouter>();
                // The signal reports only later changes, so the location at this moment is
                // recorded by hand. It also guarantees that constLast() below has an entry to
                // read.
                paths << router.path();
                QObject::connect(&router, &Router::changed, &router, [this, &router] {
                    // A change that leaves the path as it was adds nothing, so the trail holds
                    // moves and not signals.
                    if (paths.constLast() != router.path()) {
                        paths << router.path();
                    }
                });
            });
    }
};

} // namespace

class TestRoot : public QObject {
    Q_OBJECT
private:
    LoopbackBackend m_backend;
    // Built on a pointer to m_backend and declared after it, so it is destroyed first.
    std::unique_ptr<DemoBackend> m_demo;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        m_demo = std::make_unique<DemoBackend>(&m_backend);
        QVERIFY(m_demo->loadDefaultSeed());
    }

    void init()
    {
        m_backend.dropAllConnections();
        m_backend.clearRequests();
        m_backend.clearFrames();
        // Dropped connections disappear through the event loop, hence the wait. A leftover one
        // could add to the request counts of the next test.
        QTRY_VERIFY(m_backend.connections().isEmpty());
    }

    void coldStartShowsSplashThenSignIn()
    {
        SessionFixture f(m_backend);
        composeMainWindow(*f.container);
        f.container->get<DesktopFlags>().setShell(true);
        // The narrow sign-in page: the wide one opens a QR connection of its own.
        f.container->get<DesktopFlags>().setFeatures(false);
        RootWindow w(*f.container);
        QVERIFY(w.load());
        QTRY_VERIFY(w.pageClass().startsWith(u"SplashPage"_qs));

        LogCapture log;
        StartupSequence sequence(f.container->get<StartupHooks>(), startupPlan(*f.container), {});
        RouterTrail trail;
        trail.follow(sequence, *f.container);
        QVERIFY(vt::test::await(sequence.run()));

        // The exact list also rules out a detour, such as a brief visit to "/" before sign-in.
        QCOMPARE(trail.paths, (QStringList { u"/splash"_qs, u"/login"_qs }));
        QTRY_VERIFY(w.pageClass().startsWith(u"LoginPage"_qs));
        QCOMPARE(f.hooks->count(u"SignedOut"_qs), 1);
        QCOMPARE(f.hooks->count(u"SignedIn"_qs), 0);
        // Connected, but nobody to bind.
        QTRY_COMPARE(log.count(u"[会话] 连接就绪但未登录"_qs), 1);
        // Checked after the log line has appeared: before the connection is ready, an empty list
        // would prove nothing.
        QVERIFY(f.framesOfType(u"bindUid"_qs).isEmpty());
    }

    void storedSessionGoesHome()
    {
        SessionFixture f(m_backend);
        f.container->get<DesktopFlags>().setShell(true);
        const DemoUser& alice = *m_demo->store().userByAccount(u"alice"_qs);
        const QString token = m_demo->store().issueToken(alice.id);
        QVERIFY(vt::test::await(f.prefs().saveAuthToken(token)));
        QVERIFY(vt::test::await(f.prefs().saveUserInfo(m_demo->store().userInfoJson(alice))));
        QVERIFY(vt::test::await(f.prefs().saveLastUserId(alice.id)));
        f.restart(); // a new run finds the stored session
        composeMainWindow(*f.container);

        LogCapture log;
        StartupSequence sequence(f.container->get<StartupHooks>(), startupPlan(*f.container), {});
        RouterTrail trail;
        trail.follow(sequence, *f.container);
        QVERIFY(vt::test::await(sequence.run()));
        // Loaded after the sequence, unlike in the cold start, so the view has to open on the
        // location already reached.
        RootWindow w(*f.container);
        QVERIFY(w.load());

        QCOMPARE(trail.paths, (QStringList { u"/splash"_qs, u"/"_qs }));
        QTRY_VERIFY(w.pageClass().startsWith(u"HomeShell"_qs));
        QCOMPARE(f.hooks->count(u"SignedIn"_qs), 1);
        QCOMPARE(f.hooks->count(u"SignedOut"_qs), 0);

        // The connection is bound to the user ("bindUid" with the stored token), never logged.
        QTRY_VERIFY(!m_demo->connectionsOf(alice.id).isEmpty());
        // value(0) on an empty list yields an empty frame, so a missing bind fails the comparison
        // instead of crashing.
        QCOMPARE(f.framesOfType(u"bindUid"_qs).value(0).value(u"token").toString(), token);
        QTRY_COMPARE(m_backend.requestsTo(u"/common/Pub/bindUid"_qs).size(), 1);
        QCOMPARE(log.count(token), 0);
        // Counted again now that the binding is through: it must not announce the sign-in a second
        // time.
        QCOMPARE(f.hooks->count(u"SignedIn"_qs), 1);
    }
};

VT_TEST_MAIN(TestRoot)
#include "test_root.moc"
