/*
 * Drives the sign-in page's controller against the demo backend and checks the requests sent, the
 * toasts shown, the remembered entry and the router's place. Each test builds its own
 * LoginFixture, opens a controller with openPage, fills it as the form would and awaits its task.
 * The backend is shared by the whole class, so init() reseeds it and clears its scripts and
 * requests. A remembered entry must be stored before openPage, as a new controller starts from it.
 */
#include "log_capture.h"
#include "login_fixture.h"
#include "test_main.h"

#include "features/login/demo_login.h"
#include "features/login/login_controller.h"
#include "waits.h"

#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

// Serves both to count the requests made and to queue scripted replies, so the two stay on the
// same path.
const char* const kLoginPath = "/common/Pub/login";
// The preferences key of the remembered entry; tests write it to prepare a page and read it to see
// what was kept.
const QString kLoginAccount = QStringLiteral("LoginAccount");
// Put into the environment by initTestCase, then expected back in two places: as the password of
// the demo prefill and as the placeholder sent with a code sign-in.
const QString kDemoPassword = QStringLiteral("246810");

// A sign-in page's controller on the fixture's container, opened on its route.
std::unique_ptr<LoginController> openPage(
    LoginFixture& f, bool addAccount = false, const QString& account = {})
{
    // Builds a new controller at each call, so a second call within a test stands for the page
    // being opened again.
    return std::make_unique<LoginController>(f.services(), addAccount, account);
}

// Used both to prepare an entry and to compare a stored one as a whole, so a key added to or
// dropped from the stored form makes passwordSignIn fail.
QJsonObject remembered(const QString& account, const QString& password, const QString& code = {})
{
    return QJsonObject {
        { QStringLiteral("account"), account },
        { QStringLiteral("password"), password },
        { QStringLiteral("code"), code },
        { QStringLiteral("rememberMe"), true },
    };
}

} // namespace

class TestLoginController : public QObject {
    Q_OBJECT
private:
    // Fixtures keep a reference to this backend, so it has to outlive them; as a member it does.
    DemoBackend m_demo;

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the seed is loaded and before a controller exists, so that later reads find
        // it.
        qputenv("VANTORELL_DEMO_PASSWORD", kDemoPassword.toUtf8());
        QVERIFY(m_demo.loadDefaultSeed());
        QVERIFY(m_demo.start());
    }

    // Qt Test calls this before each data row too, not just once per test function. The exact
    // request counts depend on the cleared log, and a scripted reply left unused would otherwise
    // answer the next test's sign-in.
    void init()
    {
        QVERIFY(m_demo.loadDefaultSeed());
        m_demo.loopback().clearScripts();
        m_demo.loopback().clearRequests();
    }

    // Checks run in order before anything is sent; blanks around the account do not count,
    // blanks in a password do.
    void validation_data()
    {
        QTest::addColumn<bool>("codeMode");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("toast"); // empty: the request goes out

        QTest::newRow("no account") << false << ""
                                    << "pw"
                                    << ""
                                    << "user.inputAccount";
        QTest::newRow("blank account") << false << "   "
                                       << "pw"
                                       << ""
                                       << "user.inputAccount";
        // Account and code are both missing here; the account's toast shows which check comes
        // first.
        QTest::newRow("account first in code mode") << true << ""
                                                    << ""
                                                    << ""
                                                    << "user.inputAccount";
        QTest::newRow("no password") << false << "alice"
                                     << ""
                                     << ""
                                     << "user.inputPass";
        // A filled code does not stand in for the password while the page is in password mode.
        QTest::newRow("code ignored in password mode") << false << "alice"
                                                       << ""
                                                       << "123456"
                                                       << "user.inputPass";
        QTest::newRow("no code") << true << "alice"
                                 << "pw"
                                 << ""
                                 << "user.inputCaptcha";
        // The code is trimmed before the check, so two blanks count as no code.
        QTest::newRow("blank code") << true << "alice"
                                    << "pw"
                                    << "  "
                                    << "user.inputCaptcha";
        // Three blanks are a password like another: the request goes out and must carry them
        // unchanged.
        QTest::newRow("password of blanks") << false << "alice"
                                            << "   "
                                            << ""
                                            << "";
    }

    void validation()
    {
        QFETCH(bool, codeMode);
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(QString, toast);

        LoginFixture f(m_demo);
        f.router().go(QStringLiteral("/login"));
        auto page = openPage(f);
        // A new page starts in password mode, so one toggle reaches code mode.
        if (codeMode) {
            page->toggleForget();
        }
        page->setAccount(account);
        page->setPassword(password);
        page->setCode(code);
        // The task also finishes when a check stops it, so the same await serves rows that send
        // nothing.
        await(page->loginTask());

        if (toast.isEmpty()) {
            QCOMPARE(f.requestsTo(kLoginPath), 1);
            QCOMPARE(f.lastBodyTo(kLoginPath).value(u"password").toString(), password);
        } else {
            QCOMPARE(f.requestsTo(kLoginPath), 0);
            // The column holds a translation key, looked up here through the fixture's own table,
            // so the row holds in whichever language is loaded.
            QTRY_COMPARE(f.notices->toasts, QStringList { f.tr(toast.toLatin1().constData()) });
        }
        QVERIFY(!page->busy());
    }

    // The page goes while its sign-in is on the wire: the sign-in ends as the session's (its
    // failure shown), the page's part is dropped and its failure logged, never thrown.
    void pageGoesWhileSigningIn()
    {
        LoginFixture f(m_demo);
        f.router().go(QStringLiteral("/login"));
        ScriptedReply refused
            = ScriptedReply::envelope(1, {}, QStringLiteral("Wrong account or password"));
        // The gate is shared and is set before the reply is queued, so opening it below releases
        // that very reply.
        refused.gate = std::make_shared<ReplyGate>();
        m_demo.loopback().queueReply(QString::fromLatin1(kLoginPath), refused);
        test::LogCapture log;
        auto page = openPage(f);
        page->setAccount(QStringLiteral("alice"));
        page->setPassword(QStringLiteral("nope"));
        // Started without awaiting, since the reply is held back until after the page is gone.
        page->login();
        // The request must have reached the backend before the page is destroyed; otherwise the
        // test would cover a sign-in that was never sent.
        QTRY_COMPARE(f.requestsTo(kLoginPath), 1);
        page.reset();
        refused.gate->open();
        QTRY_COMPARE(
            f.notices->toasts, QStringList { QStringLiteral("Wrong account or password") });
        // The captured line says that the owning object was already destroyed; exactly one is
        // expected for the one dropped task.
        QTRY_COMPARE(log.count(QStringLiteral("（所属对象已销毁）：")), 1);
        QVERIFY(!f.store().signedIn());
    }

    // A seed account signs in; the route guard takes the page to home. Remember-me keeps the
    // entry with the password as typed.
    void passwordSignIn()
    {
        LoginFixture f(m_demo);
        f.router().go(QStringLiteral("/login"));
        auto page = openPage(f);
        // The blanks separate two uses of the account: the request carries "alice", while the
        // remembered entry keeps " alice " as typed.
        page->setAccount(QStringLiteral(" alice "));
        page->setPassword(QStringLiteral("alice-demo-1"));
        page->setRememberMe(true);
        QSignalSpy busy(page.get(), &LoginController::busyChanged);
        await(page->loginTask());

        QVERIFY(f.store().signedIn());
        QCOMPARE(f.store().state().user->account, QStringLiteral("alice"));
        QCOMPARE(f.router().path(), QStringLiteral("/"));
        // One change to busy and one back; a third would mean the state flickered during the
        // sign-in.
        QCOMPARE(busy.count(), 2);
        QVERIFY(!page->busy());
        const QJsonObject sent = f.lastBodyTo(kLoginPath);
        QCOMPARE(sent.value(u"account").toString(), QStringLiteral("alice"));
        // Reads as empty whether the key is absent or holds an empty string, so both forms pass.
        QCOMPARE(sent.value(u"code").toString(), QString());
        QCOMPARE(sent.value(u"rememberMe").toBool(), true);
        QCOMPARE(f.prefs().getJson(kLoginAccount),
            std::optional(remembered(QStringLiteral(" alice "), QStringLiteral("alice-demo-1"))));
    }

    // The backend's refusal is shown once (by the REST layer); the form and the route stay.
    // The remember-me choice is stored either way; switching it off removes the entry.
    void wrongPassword()
    {
        LoginFixture f(m_demo);
        // Stored before the page opens, so that bob's name and the ticked box prove the entry was
        // read. The same entry must be gone at the end.
        QVERIFY(QCoro::waitFor(f.prefs().setJson(kLoginAccount, remembered(u"bob"_qs, u"old"_qs))));
        f.router().go(QStringLiteral("/login"));
        auto page = openPage(f);
        QCOMPARE(page->account(), QStringLiteral("bob"));
        QVERIFY(page->rememberMe());
        page->setAccount(QStringLiteral("alice"));
        page->setPassword(QStringLiteral("nope"));
        page->setRememberMe(false);
        await(page->loginTask());

        // The server answers in the request's language, English here.
        QTRY_COMPARE(
            f.notices->toasts, QStringList { QStringLiteral("Wrong account or password") });
        // QTRY_COMPARE returns as soon as the first toast matches, so a second one could still
        // arrive unseen without this wait.
        negativeCheckPause(50); // proves one toast, not two
        QCOMPARE(f.notices->toasts.size(), 1);
        QVERIFY(!f.store().signedIn());
        QCOMPARE(f.router().path(), QStringLiteral("/login"));
        QCOMPARE(page->account(), QStringLiteral("alice"));
        QCOMPARE(page->password(), QStringLiteral("nope"));
        QVERIFY(!page->busy());
        // The entry is removed although the sign-in failed: the choice does not wait for success.
        QVERIFY(!f.prefs().getJson(kLoginAccount).has_value());
    }

    // Code sign-in sends the placeholder password to the server only: the field keeps what
    // was typed and the remembered entry holds no password.
    void codeSignIn()
    {
        LoginFixture f(m_demo);
        f.router().go(QStringLiteral("/login"));
        auto page = openPage(f);
        page->setAccount(QStringLiteral("bob"));
        page->setPassword(QStringLiteral("typed"));
        page->setRememberMe(true);
        // Toggled after the password was typed, so the next checks can show that the text survives
        // the change of mode.
        page->toggleForget();
        QVERIFY(page->codeMode());
        QCOMPARE(page->password(), QStringLiteral("typed"));

        await(page->sendCodeTask());
        // This path is spelled with a small "pub", unlike kLoginPath.
        const QJsonObject asked = f.lastBodyTo("/common/pub/sendCode");
        QCOMPARE(asked.value(u"account").toString(), QStringLiteral("bob"));
        QCOMPARE(asked.value(u"type").toInt(), 1);
        // The code is made by the backend, so the test asks it for the one issued to bob.
        const QString code = m_demo.issuedCode(QStringLiteral("bob"));
        QVERIFY(!code.isEmpty());

        // Blanks as a paste might bring them; the request below must carry the bare code.
        page->setCode(QStringLiteral(" ") + code + QStringLiteral(" "));
        await(page->loginTask());
        QVERIFY(f.store().signedIn());
        const QJsonObject sent = f.lastBodyTo(kLoginPath);
        QCOMPARE(sent.value(u"code").toString(), code);
        // The placeholder appears in the request while the field still reads "typed", so it must
        // not be written into the page's own password.
        QCOMPARE(sent.value(u"password").toString(), kDemoPassword);
        QCOMPARE(page->password(), QStringLiteral("typed"));
        const auto entry = f.prefs().getJson(kLoginAccount);
        QVERIFY(entry.has_value());
        QCOMPARE(entry->value(u"password").toString(), QString());
        QCOMPARE(entry->value(u"account").toString(), QStringLiteral("bob"));

        // Back and forth changes no text; the mode is not remembered.
        page->toggleForget();
        QVERIFY(!page->codeMode());
        QCOMPARE(page->password(), QStringLiteral("typed"));
        // A second controller reads the entry just stored: it starts in password mode with an
        // empty password, because none was kept.
        auto again = openPage(f);
        QVERIFY(!again->codeMode());
        QCOMPARE(again->password(), QString());
    }

    void sendCodeNeedsAccount()
    {
        LoginFixture f(m_demo);
        auto page = openPage(f);
        page->setAccount(QStringLiteral("  "));
        await(page->sendCodeTask());
        // Two blanks count as no account, so the toast takes the place of a request.
        QCOMPARE(f.requestsTo("/common/pub/sendCode"), 0);
        QTRY_COMPARE(f.notices->toasts, QStringList { f.tr("user.inputAccount") });
    }

    // The route's account replaces the remembered one (and its secrets) only when it differs.
    void prefillFromRoute_data()
    {
        QTest::addColumn<QString>("routeAccount");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        // " carol " is trimmed before it is compared, so it matches the remembered account and the
        // password stays.
        QTest::newRow("same") << " carol "
                              << "carol"
                              << "carol-demo-3";
        // A different account drops the remembered password and code, so carol's secrets are not
        // offered for dave.
        QTest::newRow("other") << "dave"
                               << "dave"
                               << "";
        // With no account in the route, the remembered entry is used unchanged.
        QTest::newRow("none") << ""
                              << "carol"
                              << "carol-demo-3";
    }

    void prefillFromRoute()
    {
        QFETCH(QString, routeAccount);
        QFETCH(QString, account);
        QFETCH(QString, password);
        LoginFixture f(m_demo);
        QVERIFY(QCoro::waitFor(f.prefs().setJson(
            kLoginAccount, remembered(u"carol"_qs, u"carol-demo-3"_qs, u"111"_qs))));
        auto page = openPage(f, true, routeAccount);
        QCOMPARE(page->account(), account);
        QCOMPARE(page->password(), password);
        // The expected code follows from the password column: "111" where carol's secrets are
        // kept, empty for dave.
        QCOMPARE(page->code(), password.isEmpty() ? QString() : QStringLiteral("111"));
        // Stays ticked for dave too: replacing the account clears its secrets but not the choice
        // to remember.
        QVERIFY(page->rememberMe());
    }

    // Demo mode fills an empty form once per page, also from a configuration that arrives
    // later; a remembered entry wins and uses up the prefill.
    void demoPrefill()
    {
        LoginFixture f(m_demo);
        auto page = openPage(f);
        QCOMPARE(page->account(), QString());
        QVERIFY(!page->demoHintShown());
        // The page is already open when demo mode arrives, and it is read on the next line without
        // waiting, so the prefill has to happen while the configuration is being applied.
        f.applyConfig([](GlobalConfig& c) { c.demoMode = true; });
        // Accepts 19 account numbers, from kFirstDemoAccount to kFirstDemoAccount + 18; text that
        // is no number converts to 0.
        const qint64 n = page->account().toLongLong();
        QVERIFY2(n >= demo::kFirstDemoAccount && n < demo::kFirstDemoAccount + 19,
            qPrintable(page->account()));
        QCOMPARE(page->password(), kDemoPassword);
        QVERIFY(page->demoHintShown());

        // Emptied by hand, the form is not filled again by the next configuration.
        page->setAccount({});
        // The changed name makes this configuration differ from the one in force, so the page is
        // given a real change to react to.
        f.applyConfig([](GlobalConfig& c) {
            c.demoMode = true;
            c.sysInfo.name = QStringLiteral("Other");
        });
        QCOMPARE(page->account(), QString());

        // Demo mode is still in force in this fixture, so the new page has both sources at hand
        // and must choose the remembered one. demoPrefilled() is then true although no demo
        // account was filled in.
        QVERIFY(QCoro::waitFor(f.prefs().setJson(kLoginAccount, remembered(u"bob"_qs, u"pw"_qs))));
        auto restored = openPage(f);
        QCOMPARE(restored->account(), QStringLiteral("bob"));
        QCOMPARE(restored->password(), QStringLiteral("pw"));
        QVERIFY(restored->demoPrefilled());

        // The add-account page fills too, without the hint.
        QVERIFY(QCoro::waitFor(f.prefs().setJson(kLoginAccount, std::nullopt)));
        auto adding = openPage(f, true);
        QVERIFY(!adding->account().isEmpty());
        QVERIFY(!adding->demoHintShown());
    }

    // Registration is offered in one case alone: regtype 1 without the desktop features. The
    // desktop row repeats that regtype, so the flag is the sole difference between the two.
    void registrationEntry_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<int>("regtype");
        QTest::addColumn<bool>("offered");
        QTest::newRow("phone, regtype 1") << false << 1 << true;
        QTest::newRow("phone, regtype 2") << false << 2 << false;
        QTest::newRow("phone, regtype 0") << false << 0 << false;
        QTest::newRow("desktop, regtype 1") << true << 1 << false;
    }

    void registrationEntry()
    {
        QFETCH(bool, desktop);
        QFETCH(int, regtype);
        QFETCH(bool, offered);
        LoginFixture f(m_demo, desktop);
        // Applied before the page opens, so the controller finds the regtype at its start.
        f.applyConfig([regtype](GlobalConfig& c) { c.sysInfo.regtype = regtype; });
        auto page = openPage(f);
        QCOMPARE(page->registrationOffered(), offered);
        QCOMPARE(page->siteName(), QStringLiteral("Vantorell")); // the demo's "Im"
    }

    void openRegister()
    {
        LoginFixture f(m_demo);
        f.router().go(QStringLiteral("/login"));
        auto page = openPage(f);
        page->openRegister();
        // One entry means the sign-in page was replaced; a push would have left /login beneath the
        // registration page.
        QCOMPARE(f.stack(), QStringList { QStringLiteral("/login/register") });
    }

    // Adding an account: a refusal, even a session-ending one, only shows its toast and the
    // signed-in account stays; success goes home as the new account.
    void addAccount()
    {
        LoginFixture f(m_demo);
        {
            // Alice signs in through an ordinary page, and the block ends that controller before
            // the add-account page is opened.
            auto first = openPage(f);
            first->setAccount(QStringLiteral("alice"));
            first->setPassword(QStringLiteral("alice-demo-1"));
            await(first->loginTask());
            QVERIFY(f.store().signedIn());
        }
        // Builds a stack of three pages, so the single "/" at the end proves that success clears
        // the ones above it.
        f.router().go(QStringLiteral("/"));
        f.router().push(QStringLiteral("/mine/accounts"));
        f.router().push(QStringLiteral("/mine/accounts/add?account=bob"));
        // path() leaves out the query, so the account in the pushed location is passed to openPage
        // by hand below.
        QCOMPARE(f.router().path(), QStringLiteral("/mine/accounts/add"));
        auto page = openPage(f, true, QStringLiteral("bob"));
        QCOMPARE(page->introKey(), QStringLiteral("user.loginOtherAccount"));
        QCOMPARE(page->account(), QStringLiteral("bob"));

        page->setPassword(QStringLiteral("wrong"));
        await(page->loginTask());
        QTRY_COMPARE(f.notices->toasts.size(), 1);
        QCOMPARE(f.store().state().user->account, QStringLiteral("alice"));
        QCOMPARE(f.router().path(), QStringLiteral("/mine/accounts/add"));

        // The scripted reply answers the next sign-in in place of the backend, whatever password
        // the page holds. On this page its code must not end alice's session.
        m_demo.loopback().queueReply(QString::fromLatin1(kLoginPath),
            ScriptedReply::envelope(-1, {}, QStringLiteral("登录已过期")));
        await(page->loginTask());
        // The log keeps the earlier toast, so two in total means one new toast for this refusal.
        QTRY_COMPARE(f.notices->toasts.size(), 2);
        negativeCheckPause(50); // proves no sign-out notice follows
        QCOMPARE(f.notices->relogins, 0);
        QVERIFY(f.store().signedIn());
        QCOMPARE(f.store().state().user->account, QStringLiteral("alice"));

        // The script is used up by now, so this sign-in reaches the backend and is checked against
        // the seed.
        page->setPassword(QStringLiteral("bob-demo-2"));
        await(page->loginTask());
        QCOMPARE(f.store().state().user->account, QStringLiteral("bob"));
        QCOMPARE(f.stack(), QStringList { QStringLiteral("/") });
    }

    void goBack()
    {
        LoginFixture f(m_demo);
        // Signs in directly through the store, without a request to the backend.
        f.store().applyLogin(user(u"u1"_qs), u"t1"_qs);
        // go() leaves a single page and push() adds one on top, so going back here has a page to
        // return to.
        f.router().go(QStringLiteral("/mine/accounts"));
        f.router().push(QStringLiteral("/mine/accounts/add"));
        auto page = openPage(f, true);
        page->goBack();
        QCOMPARE(f.stack(), QStringList { QStringLiteral("/mine/accounts") });

        // Now the add-account page is alone on the stack. With nothing beneath it, goBack() leads
        // to "/" instead of leaving the router where it is.
        f.router().go(QStringLiteral("/mine/accounts/add"));
        page->goBack();
        QCOMPARE(f.stack(), QStringList { QStringLiteral("/") });
    }
};

VT_TEST_MAIN(TestLoginController)
#include "test_login_controller.moc"
