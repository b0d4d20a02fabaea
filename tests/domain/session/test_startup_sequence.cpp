/*
 * Runs the startup sequence against a loopback backend and checks which steps run, in what order,
 * and how a held step stalls the rest. Each test that needs services builds a new SessionFixture
 * over the shared backend, and a StepTrace is attached before the run so that no event is missed.
 * startRun() lets a test act while the sequence is suspended; await() serves where nothing has to
 * happen in between. The last tests leave the sequence aside and check the session change rule,
 * first as a table of plain decisions, then through the session store and the recorded hook calls.
 */
#include "composition/services/services.h"
#include "session_fixture.h"
#include "test_main.h"

#include "await.h"
#include "core/i18n/app_i18n.h"
#include "core/router/app_router.h"
#include "core/ui/desktop_flags.h"
#include "domain/session/session_change_rule.h"
#include "domain/session/startup_hooks.h"
#include "domain/session/startup_sequence.h"
#include "log_capture.h"
#include "waits.h"

#include <QtTest>

#include <QCoroSignal>

using namespace vt;
using namespace vt::test;

namespace {

// Every start and end of a step, in order.
struct StepTrace {
    QStringList events;
    // The connections have the sequence as context and capture this, so they end with the sequence
    // and not with the trace. A trace must therefore not be copied or moved, and the sequence must
    // not emit once the trace is gone.
    explicit StepTrace(StartupSequence& sequence)
    {
        QObject::connect(&sequence, &StartupSequence::stepStarted, &sequence,
            [this](const QString& name) { events << u"start:"_qs + name; });
        QObject::connect(&sequence, &StartupSequence::stepFinished, &sequence,
            [this](const QString& name) { events << u"end:"_qs + name; });
    }
};

// Gives the trace of a strictly serial run: { a, b } becomes start:a, end:a, start:b, end:b. Steps
// that overlapped would give another order and fail the comparison.
QStringList startedAndFinished(const QStringList& names)
{
    QStringList out;
    for (const QString& name : names) {
        out << u"start:"_qs + name << u"end:"_qs + name;
    }
    return out;
}

// Shared by the test and the coroutine in startRun(), so the result still has a place to go when a
// failed check makes the test return early.
struct Running {
    bool done = false;
    bool mainWindow = false;
};

std::shared_ptr<Running> startRun(StartupSequence& sequence)
{
    auto state = std::make_shared<Running>();
    // The lambda captures nothing on purpose: captures live in the lambda object, a temporary gone
    // by the first suspension, while parameters are kept in the coroutine frame. The dropped task
    // runs on, as a QCoro task starts at once and needs no holder. The sequence is passed by
    // reference and must outlive the run.
    [](StartupSequence& s, std::shared_ptr<Running> r) -> QCoro::Task<> {
        r->mainWindow = co_await s.run();
        r->done = true;
    }(sequence, state);
    return state;
}

} // namespace

class TestStartupSequence : public QObject {
    Q_OBJECT
private:
    LoopbackBackend m_backend;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        m_backend.setReply(u"/common/pub/getSystemInfo"_qs, ScriptedReply::envelope(0));
    }

    void init()
    {
        m_backend.dropAllConnections();
        m_backend.clearFrames();
        QTRY_VERIFY(m_backend.connections().isEmpty());
    }

    // Each step starts only once the one before it has finished, in the fixed order.
    void stepsRunInOrder()
    {
        SessionFixture f(m_backend);
        auto& hooks = *f.startupHooks;
        hooks.holdPreferencesStep = true;
        StartupSequence sequence(
            f.container->get<StartupHooks>(), startupPlan(*f.container), { u"main"_qs });
        StepTrace trace(sequence);
        // What the steps before have done, seen when a later step starts.
        bool languageBeforeStores = false;
        bool readyBeforeChatSync = false;
        // Sampled as the step starts: after the run both conditions would hold whatever the order
        // had been.
        connect(&sequence, &StartupSequence::stepStarted, this, [&](const QString& name) {
            if (name == u"reloadStores"_qs) {
                languageBeforeStores = f.container->get<AppI18n>().isLoaded();
            } else if (name == u"sessionStep"_qs) {
                readyBeforeChatSync = f.session().ready();
            }
        });

        const auto running = startRun(sequence);
        QTRY_VERIFY(trace.events.contains(u"start:preferencesStep"_qs));
        negativeCheckPause(30); // proves the sequence waits here
        QCOMPARE(trace.events.constLast(), u"start:preferencesStep"_qs);
        QVERIFY(!running->done);

        Q_EMIT hooks.released();
        QTRY_VERIFY(running->done);
        QVERIFY(running->mainWindow);
        // The features' steps sit at their stages, between the sequence's own.
        const QStringList names = sequence.stepNames();
        QCOMPARE(names,
            (QStringList { u"childWindow"_qs, u"orientation"_qs, u"selfCheck"_qs,
                u"credentialStore"_qs, u"preferencesStep"_qs, u"language"_qs, u"reloadStores"_qs,
                u"storesStep"_qs, u"sessionGuard"_qs, u"sessionBootstrap"_qs, u"sessionStep"_qs,
                u"sessionChanges"_qs, u"runningStep"_qs, u"startLine"_qs }));
        QCOMPARE(trace.events, startedAndFinished(names));
        QVERIFY(languageBeforeStores);
        QVERIFY(readyBeforeChatSync);
        // Six of the fourteen steps leave a call on the hooks; the argument "main" shows up in the
        // first of them.
        QCOMPARE(hooks.calls,
            (QStringList { u"runChildWindow:main"_qs, u"lockOrientation"_qs, u"preferencesStep"_qs,
                u"storesStep"_qs, u"sessionStep"_qs, u"runningStep"_qs }));
        // No session at start: the change rule ran the sign-out work.
        QCOMPARE(f.hooks->calls.mid(f.hooks->calls.indexOf(u"SignedOut"_qs)),
            QStringList { u"SignedOut"_qs });
    }

    // With childWindow set, the first step takes the whole run: run() gives false, no later step
    // starts, and the services for session and socket are not built. has() is asked and not get(),
    // so that the check itself cannot create them.
    void childWindowRunsNothingElse()
    {
        SessionFixture f(m_backend);
        f.startupHooks->childWindow = true;
        StartupSequence sequence(f.container->get<StartupHooks>(), startupPlan(*f.container),
            { u"{\"kind\":\"web\"}"_qs });
        StepTrace trace(sequence);
        QVERIFY(!vt::test::await(sequence.run()));
        QCOMPARE(trace.events, startedAndFinished({ u"childWindow"_qs }));
        QCOMPARE(f.startupHooks->calls.size(), 1);
        QVERIFY(!f.container->has<SessionService>());
        QVERIFY(!f.container->has<WsService>());
    }

    void orientationGivesUpAfterTwoSeconds()
    {
        SessionFixture f(m_backend);
        f.startupHooks->holdOrientation = true;
        StartupSequence sequence(f.container->get<StartupHooks>(), startupPlan(*f.container), {});
        StepTrace trace(sequence);
        LogCapture log;
        const auto running = startRun(sequence);
        // The step must have started before the clock moves, or part of the 1999 ms could pass
        // before its timer is armed. 1999 ms changes nothing; one more makes 2000 and the step
        // gives up.
        QTRY_VERIFY(trace.events.contains(u"start:orientation"_qs));
        f.clock->advance(1999);
        negativeCheckPause(20); // proves nothing starts before its time
        QCOMPARE(trace.events.constLast(), u"start:orientation"_qs);
        f.clock->advance(1);
        QTRY_VERIFY(running->done);
        QCOMPARE(log.count(u"[启动] 没有界面可锁方向，先继续"_qs), 1);
        QVERIFY(running->mainWindow);
    }

    void startLineNamesBothAddresses()
    {
        SessionFixture f(m_backend);
        LogCapture log;
        StartupSequence sequence(f.container->get<StartupHooks>(), startupPlan(*f.container), {});
        QVERIFY(vt::test::await(sequence.run()));
        QCOMPARE(log.count(u"[启动] https://"_qs + m_backend.host() + u" / wss://"_qs
                     + m_backend.host() + u"/wss"_qs),
            1);
    }

    void sessionChangeRule_data()
    {
        // Separates "no snapshot yet" from a snapshot that is signed out. Both have an empty user
        // and false, yet the first row asks for the sign-out steps and "still signed out" asks for
        // nothing.
        QTest::addColumn<bool>("hasPrevious");
        QTest::addColumn<QString>("previousUser");
        QTest::addColumn<bool>("previousSignedIn");
        QTest::addColumn<QString>("nextUser");
        QTest::addColumn<bool>("nextSignedIn");
        QTest::addColumn<bool>("signOutSteps");
        QTest::addColumn<bool>("catchUp");
        QTest::newRow("start, no session")
            << false << QString() << false << QString() << false << true << false;
        QTest::newRow("start, restored session")
            << false << QString() << false << u"u1"_qs << true << false << true;
        // Written so: any new signed-in user counts as a change of user.
        QTest::newRow("sign-in") << true << QString() << false << u"u1"_qs << true << true << true;
        QTest::newRow("sign-out") << true << u"u1"_qs << true << QString() << false << true
                                  << false;
        // A switch asks for both kinds of work; the hooks test below shows the order, SignedOut
        // for u1 before SignedIn for u2.
        QTest::newRow("switch account")
            << true << u"u1"_qs << true << u"u2"_qs << true << true << true;
        QTest::newRow("same user, new configuration")
            << true << u"u1"_qs << true << u"u1"_qs << true << false << false;
        QTest::newRow("still signed out")
            << true << QString() << false << QString() << false << false << false;
        QTest::newRow("user without token stays out")
            << true << QString() << false << u"u1"_qs << false << false << false;
    }

    void sessionChangeRule()
    {
        QFETCH(bool, hasPrevious);
        QFETCH(QString, previousUser);
        QFETCH(bool, previousSignedIn);
        QFETCH(QString, nextUser);
        QFETCH(bool, nextSignedIn);
        QFETCH(bool, signOutSteps);
        QFETCH(bool, catchUp);
        std::optional<SessionChangeRule::Snapshot> previous;
        if (hasPrevious) {
            previous = SessionChangeRule::Snapshot { previousUser, previousSignedIn };
        }
        const auto decision = SessionChangeRule::decide(previous, { nextUser, nextSignedIn });
        QCOMPARE(decision.signOutSteps, signOutSteps);
        QCOMPARE(decision.catchUp, catchUp);
    }

    // The rule on the real session store: sign-in, configuration, switch, sign-out.
    void sessionChangesReachTheHooks()
    {
        SessionFixture f(m_backend);
        f.signIn(u"u1"_qs, u"tok-1"_qs);
        auto& hooks = *f.hooks;
        hooks.calls.clear();
        // Creating the rule is enough: it finds the session already signed in and reports it at
        // once, then follows the session by itself.
        f.container->get<SessionChangeRule>();
        QCOMPARE(hooks.calls, QStringList { u"SignedIn"_qs });

        f.session().applyConfig(GlobalConfig {});
        f.session().markReady();
        QCOMPARE(hooks.calls.size(), 1);

        f.session().applyLogin(user(u"u2"_qs), u"tok-2"_qs);
        QCOMPARE(hooks.calls.mid(1), (QStringList { u"SignedOut"_qs, u"SignedIn"_qs }));

        f.session().clearSession();
        QCOMPARE(hooks.calls.mid(3), QStringList { u"SignedOut"_qs });
    }
};

VT_TEST_GUILESS_MAIN(TestStartupSequence)
#include "test_startup_sequence.moc"
