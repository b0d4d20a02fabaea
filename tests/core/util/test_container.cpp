/*
 * Checks how a service container makes, shares, replaces and destroys services, how QML engines
 * reach them, and how a hand-driven clock fires timers and wakes sleepers. Leaf and Branch append
 * to one global event list, so the order of construction and destruction can be compared as text.
 * A test that compares the list clears it first and lets its container go out of scope in an inner
 * block, so the destructors have run by then.
 */
#include "core/util/clock.h"
#include "core/util/engine_service.h"
#include "core/util/service_container.h"
#include "manual_clock.h"
#include "test_main.h"

#include <QCoroTimer>
#include <QQmlEngine>
#include <QtTest>

using vt::ServiceContainer;

namespace {

QStringList g_events;

struct Leaf {
    Leaf() { g_events << QStringLiteral("leaf+"); }
    // Virtual because FakeLeaf objects are handed over as Leaf; deleting one through a Leaf
    // pointer would otherwise be undefined behaviour.
    virtual ~Leaf() { g_events << QStringLiteral("leaf-"); }
    virtual int value() const { return 1; }
};

struct Branch {
    explicit Branch(Leaf& l)
        : leaf(l)
    {
        g_events << QStringLiteral("branch+");
    }
    ~Branch() { g_events << QStringLiteral("branch-"); }
    // Not owned: the Leaf has to outlive this object, which is why destruction order matters
    // below.
    Leaf& leaf;
};

struct FakeLeaf : Leaf {
    int value() const override { return 42; }
};

struct Loop { };

void registerBranch(ServiceContainer& c)
{
    // The Leaf is asked for inside the factory, so it is complete before the Branch constructor
    // runs and logs its own event.
    c.factory<Branch>([](ServiceContainer& s) { return std::make_unique<Branch>(s.get<Leaf>()); });
}

// Takes what it uses; only its registration knows the container.
struct Trunk {
    explicit Trunk(Leaf& l)
        : leaf(l)
    {
    }
    Leaf& leaf;
};

// Has no default constructor, so the container cannot make one until a factory is registered.
struct Unregistered {
    explicit Unregistered(int) { }
};

struct PlainSingleton : QObject { };

struct Singleton : QObject {
    explicit Singleton(int v)
        : value(v)
    {
    }
    int value;
};

} // namespace

class TestContainer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lazyCreationAndReverseDestruction()
    {
        g_events.clear();
        {
            ServiceContainer c;
            registerBranch(c);
            QVERIFY(!c.has<Leaf>());
            auto& b = c.get<Branch>();
            QCOMPARE(&b, &c.get<Branch>());
            QCOMPARE(&b.leaf, &c.get<Leaf>());
        }
        // Branch goes first because it was finished last; its reference to the Leaf stays valid
        // through its destructor.
        QCOMPARE(g_events, (QStringList { "leaf+", "branch+", "branch-", "leaf-" }));
    }

    void overrideBeforeFirstRead()
    {
        ServiceContainer c;
        registerBranch(c);
        // Has to precede the first get of Branch, which binds its Leaf reference once, at
        // construction.
        c.override<Leaf>(std::make_unique<FakeLeaf>());
        QCOMPARE(c.get<Branch>().leaf.value(), 42);
    }

    void cycleIsAnError()
    {
        ServiceContainer c;
        c.factory<Loop>([](ServiceContainer& s) {
            // Asks for the type that is still being made; without detection this would recurse
            // until the stack ran out.
            s.get<Loop>();
            return std::make_unique<Loop>();
        });
        QVERIFY_THROWS_EXCEPTION(std::logic_error, c.get<Loop>());
    }

    void registeredFactoryMakesTheService()
    {
        g_events.clear();
        {
            ServiceContainer c;
            int made = 0;
            c.factory<Trunk>([&made](ServiceContainer& s) {
                ++made;
                return std::make_unique<Trunk>(s.get<Leaf>());
            });
            QVERIFY(c.hasFactory<Trunk>());
            QVERIFY(!c.has<Trunk>());
            auto& t = c.get<Trunk>();
            QCOMPARE(&t, &c.get<Trunk>());
            QCOMPARE(&t.leaf, &c.get<Leaf>());
            QCOMPARE(made, 1);
        }
        // Trunk logs nothing, so one Leaf pair shows that both reads shared a single Leaf.
        QCOMPARE(g_events, (QStringList { "leaf+", "leaf-" }));

        // A registration wins over the default constructor; an override over both.
        ServiceContainer c;
        c.factory<Leaf>([](ServiceContainer&) { return std::make_unique<FakeLeaf>(); });
        QCOMPARE(c.get<Leaf>().value(), 42);
        ServiceContainer o;
        o.factory<Leaf>([](ServiceContainer&) { return std::make_unique<Leaf>(); });
        o.override<Leaf>(std::make_unique<FakeLeaf>());
        QCOMPARE(o.get<Leaf>().value(), 42);
    }

    void unregisteredServiceFailsNamingItsType()
    {
        ServiceContainer c;
        try {
            c.get<Unregistered>();
            QFAIL("an unregistered service was made");
        } catch (const std::logic_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(u"Unregistered"), e.what());
        }
        // Failing leaves nothing half-made behind: a later registration still works.
        c.factory<Unregistered>(
            [](ServiceContainer&) { return std::make_unique<Unregistered>(1); });
        c.get<Unregistered>();
        QVERIFY(c.has<Unregistered>());
    }

    void qmlSingletonReachesTheServiceOfItsEngine()
    {
        QQmlEngine none;
        QCOMPARE(vt::engineService<Singleton>(&none), nullptr);

        ServiceContainer a;
        ServiceContainer b;
        // The values 1 and 2 tell the containers apart, so an engine that reached the wrong one
        // would show.
        a.factory<Singleton>([](ServiceContainer&) { return std::make_unique<Singleton>(1); });
        b.factory<Singleton>([](ServiceContainer&) { return std::make_unique<Singleton>(2); });
        QQmlEngine ea;
        QQmlEngine eb;
        a.attachTo(&ea);
        b.attachTo(&eb);
        Singleton* sa = vt::engineService<Singleton>(&ea);
        QCOMPARE(sa, &a.get<Singleton>());
        QCOMPARE(vt::engineService<Singleton>(&eb)->value, 2);
        // With this ownership the JavaScript garbage collector leaves the object alone; the
        // container still holds it and would otherwise be left with a dangling pointer.
        QCOMPARE(QJSEngine::objectOwnership(sa), QJSEngine::CppOwnership);
        // A default-constructible service needs no registration.
        QCOMPARE(vt::engineService<PlainSingleton>(&ea), &a.get<PlainSingleton>());
    }

    void manualClockDrivesTimersAndSleep()
    {
        vt::test::ManualClock clock(1000);
        int fired = 0;
        auto timer = clock.createTimer();
        connect(timer.get(), &vt::ClockTimer::timeout, this, [&] { ++fired; });
        timer->start(25'000);
        clock.advance(24'999);
        QCOMPARE(fired, 0);
        clock.advance(1);
        QCOMPARE(fired, 1);
        // One step spans two more intervals: the timer started at 1000 fired at 26000, and now
        // fires at 51000 and 76000, making three.
        clock.advance(50'000);
        QCOMPARE(fired, 3);
        timer->stop();
        clock.advance(100'000);
        QCOMPARE(fired, 3);

        bool woke = false;
        // A named closure: an invoked temporary would be gone while its coroutine sleeps.
        auto sleep = [&]() -> QCoro::Task<> {
            co_await clock.sleep(70'000);
            woke = true;
        };
        auto sleeper = sleep();
        clock.advance(69'999);
        QVERIFY(!woke);
        clock.advance(1);
        QVERIFY(woke);
        // Time also runs while no timer is active: the 100000 after the stop count, and the sum is
        // 246000.
        QCOMPARE(clock.nowMs(), 1000 + 24'999 + 1 + 50'000 + 100'000 + 70'000);
    }

    void singleShotStopsWithItsContext()
    {
        vt::test::ManualClock clock;
        int fired = 0;
        auto* ctx = new QObject;
        clock.singleShot(10, ctx, [&] { ++fired; });
        // The context dies before the 10 ms are up, so the pending callback has to be dropped, not
        // run late.
        delete ctx;
        clock.advance(20);
        QCOMPARE(fired, 0);
    }
};

VT_TEST_GUILESS_MAIN(TestContainer)
#include "test_container.moc"
