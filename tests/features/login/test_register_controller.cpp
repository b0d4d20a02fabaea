/*
 * Drives RegisterController without showing a page, against a demo backend on loopback, and reads
 * the outcome from toasts, received requests and the router's stack. One backend serves the whole
 * class, while every test body builds its own LoginFixture and page. A successful registration
 * parks on the fixture's manual clock after its toast. Tests of that path therefore start the
 * task, wait for the toast, advance the clock by kDoneDelayMs and only then wait for the task to
 * end.
 */
#include "login_fixture.h"
#include "test_main.h"

#include "features/login/account_filter.h"
#include "features/login/register_controller.h"

#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

const char* const kRegisterPath = "/common/pub/register";

// Callers declare the fixture before the page, so the page is destroyed first. With addAccount
// set, the page belongs to the flow under /mine/accounts/add instead of the one under /login.
std::unique_ptr<RegisterController> openRegisterPage(LoginFixture& f, bool addAccount = false)
{
    return std::make_unique<RegisterController>(f.services(), addAccount);
}

// Uses the page's setters, so setAccount() still strips ideographs from the account. The code is
// left untouched; tests that need one call setCode() themselves.
void fill(RegisterController& page, const QString& account, const QString& nickname,
    const QString& password, const QString& repass)
{
    page.setAccount(account);
    page.setNickname(nickname);
    page.setPassword(password);
    page.setRepass(repass);
}

// Registers without waiting: the page waits on the manual clock after success.
std::shared_ptr<Pending<int>> startRegister(RegisterController& page)
{
    // The page is a parameter and not a capture: the lambda object is a temporary, and captures
    // would die with it while the coroutine is still suspended. The page itself must outlive the
    // returned call. The 0 only gives Pending<int> a value.
    return startCall([](RegisterController& p) -> QCoro::Task<int> {
        co_await p.registerTask();
        co_return 0;
    }(page));
}

} // namespace

// Qt Test pairs a slot with the rows of the slot named the same plus _data, so the two must be
// renamed together.
class TestRegisterController : public QObject {
    Q_OBJECT
private:
    DemoBackend m_demo;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_demo.start()); }

    void init()
    {
        // Runs before every data row too. Several rows register "erin", and a taken account is
        // refused, so each row needs the seed back without her.
        QVERIFY(m_demo.loadDefaultSeed());
        m_demo.loopback().clearScripts();
        // Tests compare exact request counts, so requests left from an earlier row would break
        // them.
        m_demo.loopback().clearRequests();
    }

    // In order, each failing test with its toast and no request; the code is never tested.
    void validation_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repass");
        QTest::addColumn<QString>("toast"); // empty: the request goes out

        // Every field is wrong here, so the toast also proves that the account is checked first. A
        // single blank counts as no account.
        QTest::newRow("no account") << " "
                                    << ""
                                    << ""
                                    << "x"
                                    << "user.inputAccount";
        QTest::newRow("no nickname") << "erin"
                                     << "  "
                                     << ""
                                     << ""
                                     << "user.inputNickname";
        // The empty password is also too short and differs from the repeat, yet the
        // missing-password toast wins over both.
        QTest::newRow("no password") << "erin"
                                     << "Erin"
                                     << ""
                                     << "x"
                                     << "user.inputPass";
        // This row and the next three about length fix the limits as 6 to 16 inclusive: 5 and 17
        // fail, 6 and 16 pass. The repeats match, so only the length can be refused.
        QTest::newRow("5 characters") << "erin"
                                      << "Erin"
                                      << "12345"
                                      << "12345"
                                      << "user.passLimit";
        QTest::newRow("17 characters")
            << "erin"
            << "Erin" << QString(17, u'a') << QString(17, u'a') << "user.passLimit";
        QTest::newRow("different repeat") << "erin"
                                          << "Erin"
                                          << "123456"
                                          << "123457"
                                          << "user.samePass";
        QTest::newRow("repeat not trimmed") << "erin"
                                            << "Erin"
                                            << "123456"
                                            << "123456 "
                                            << "user.samePass";
        QTest::newRow("6 characters") << "erin"
                                      << "Erin"
                                      << "123456"
                                      << "123456"
                                      << "";
        QTest::newRow("16 characters") << "erin"
                                       << "Erin" << QString(16, u'b') << QString(16, u'b') << "";
        // Blanks count as characters: trimming would leave length 0 and bring up the
        // missing-password toast instead.
        QTest::newRow("six blanks") << "erin"
                                    << "Erin"
                                    << "      "
                                    << "      "
                                    << "";
    }

    void validation()
    {
        QFETCH(QString, account);
        QFETCH(QString, nickname);
        QFETCH(QString, password);
        QFETCH(QString, repass);
        QFETCH(QString, toast);
        LoginFixture f(m_demo);
        auto page = openRegisterPage(f);
        fill(*page, account, nickname, password, repass);
        auto pending = startRegister(*page);
        if (toast.isEmpty()) {
            QTRY_COMPARE(f.notices->toasts, QStringList { f.tr("user.registerOk") });
            QCOMPARE(f.requestsTo(kRegisterPath), 1);
            // The task is waiting on the manual clock here; without this step pending->done would
            // never turn true. The refused rows need no such step, since they end without a delay.
            f.session->clock->advance(RegisterController::kDoneDelayMs);
        } else {
            QTRY_COMPARE(f.notices->toasts, QStringList { f.tr(toast.toLatin1().constData()) });
            QCOMPARE(f.requestsTo(kRegisterPath), 0);
        }
        QTRY_VERIFY(pending->done);
    }

    void hintsFollowRegauth_data()
    {
        QTest::addColumn<int>("regauth");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("codeRow");
        QTest::newRow("0") << 0 << "user.inputAccountLimit" << false;
        QTest::newRow("1") << 1 << "user.inputPhone" << true;
        QTest::newRow("2") << 2 << "user.inputEmail" << true;
        QTest::newRow("3") << 3 << "user.inputEmailOrPhone" << true;
        // Same hint as 0 but with the code row, so the hint text alone does not tell whether a
        // code is asked for.
        QTest::newRow("4") << 4 << "user.inputAccountLimit" << true;
    }

    void hintsFollowRegauth()
    {
        QFETCH(int, regauth);
        QFETCH(QString, hint);
        QFETCH(bool, codeRow);
        LoginFixture f(m_demo);
        auto page = openRegisterPage(f);
        // Sets a known start before the spy exists. Row 0 then applies an unchanged value and must
        // emit nothing, while the other rows must emit exactly once. The checks don't wait, so the
        // page has to follow the config synchronously.
        f.applyConfig([](GlobalConfig& c) { c.sysInfo.regauth = 0; });
        QSignalSpy changed(page.get(), &RegisterController::configChanged);
        f.applyConfig([regauth](GlobalConfig& c) { c.sysInfo.regauth = regauth; });
        QCOMPARE(page->accountHintKey(), hint);
        QCOMPARE(page->codeRowShown(), codeRow);
        QCOMPARE(changed.count(), regauth == 0 ? 0 : 1);
    }

    // Trimmed where the account and names are concerned, passwords as typed; a hidden code
    // row sends no code. The page stays busy while the toast shows, then goes to the sign-in
    // page two seconds later.
    void registerNormal()
    {
        LoginFixture f(m_demo);
        f.router().go(QStringLiteral("/login/register"));
        auto page = openRegisterPage(f);
        // The blanks matter to the length check: " pass1 " has 7 characters and passes, while a
        // trimmed "pass1" has 5 and would be refused.
        fill(*page, u" erin "_qs, u" Erin "_qs, u" pass1 "_qs, u" pass1 "_qs);
        page->setCode(u"999"_qs);
        auto pending = startRegister(*page);
        QTRY_COMPARE(f.notices->toasts, QStringList { f.tr("user.registerOk") });
        QVERIFY(page->busy());
        const QJsonObject sent = f.lastBodyTo(kRegisterPath);
        // Comparing the whole object also catches extra or missing fields; the code must be
        // present as an empty string, not left out.
        QCOMPARE(sent,
            (QJsonObject { { u"account"_qs, u"erin"_qs }, { u"realname"_qs, u"Erin"_qs },
                { u"password"_qs, u" pass1 "_qs }, { u"repass"_qs, u" pass1 "_qs },
                { u"code"_qs, QString() } }));
        // Stopping one millisecond short shows that the page holds its place for the full delay;
        // the next millisecond releases it.
        f.session->clock->advance(RegisterController::kDoneDelayMs - 1);
        QCOMPARE(f.router().path(), QStringLiteral("/login/register"));
        f.session->clock->advance(1);
        QTRY_VERIFY(pending->done);
        QCOMPARE(f.stack(), QStringList { QStringLiteral("/login") });
        QVERIFY(!page->busy());
    }

    // With a code row the code goes out trimmed; in add-account mode the sign-in page for the
    // new account takes the registration page's place.
    void registerAddAccount()
    {
        LoginFixture f(m_demo);
        QJsonObject config = m_demo.store().config();
        // toObject() returns a copy, so the edited sysInfo has to be inserted back into config
        // before setConfig().
        QJsonObject sysInfo = config.value(u"sysInfo").toObject();
        sysInfo.insert(u"regauth"_qs, 1);
        config.insert(u"sysInfo"_qs, sysInfo);
        m_demo.store().setConfig(config);
        // The backend's stored config and the client's GlobalConfig are separate, so both are
        // changed to agree. This one makes the page show its code row.
        f.applyConfig([](GlobalConfig& c) { c.sysInfo.regauth = 1; });
        f.store().applyLogin(user(u"u1"_qs), u"t1"_qs);
        f.router().go(QStringLiteral("/mine/accounts"));
        f.router().push(QStringLiteral("/mine/accounts/add"));
        f.router().push(QStringLiteral("/mine/accounts/add/register"));
        auto page = openRegisterPage(f, true);
        QVERIFY(page->codeRowShown());
        fill(*page, u"new+one@x"_qs, u"New"_qs, u"pass12"_qs, u"pass12"_qs);
        // Must follow fill(): the code is issued for the account in the form, and issuedCode()
        // looks it up by that account.
        await(page->sendCodeTask());
        QCOMPARE(f.lastBodyTo("/common/pub/sendCode").value(u"type").toInt(), 2);
        page->setCode(u" "_qs + m_demo.issuedCode(u"new+one@x"_qs) + u" "_qs);
        auto pending = startRegister(*page);
        QTRY_COMPARE(f.notices->toasts.size(), 1);
        QCOMPARE(f.notices->toasts.first(), f.tr("user.registerOk"));
        f.session->clock->advance(RegisterController::kDoneDelayMs);
        QTRY_VERIFY(pending->done);
        // Three entries before and after: only the top one is replaced. The account holds + and @
        // on purpose: they must be escaped as %2B and %40 in the path, and the next check shows
        // that they decode back unchanged.
        QCOMPARE(f.stack(),
            (QStringList { u"/mine/accounts"_qs, u"/mine/accounts/add"_qs,
                u"/mine/accounts/add?account=new%2Bone%40x"_qs }));
        QCOMPARE(f.router().current().args.value(u"account"_qs).toString(), u"new+one@x"_qs);
        QVERIFY(m_demo.store().userByAccount(u"new+one@x"_qs) != nullptr);
    }

    // The server's refusal is its toast only; the form keeps its texts.
    void refused()
    {
        LoginFixture f(m_demo);
        f.router().go(QStringLiteral("/login/register"));
        auto page = openRegisterPage(f);
        fill(*page, u"alice"_qs, u"A"_qs, u"pass12"_qs, u"pass12"_qs);
        auto pending = startRegister(*page);
        QTRY_COMPARE(f.notices->toasts, QStringList { u"This account is already registered"_qs });
        // Ends without the clock being advanced: the closing delay applies to success only.
        QTRY_VERIFY(pending->done);
        QCOMPARE(page->account(), u"alice"_qs);
        QCOMPARE(page->password(), u"pass12"_qs);
        QVERIFY(!page->busy());
        QCOMPARE(f.router().path(), QStringLiteral("/login/register"));
    }

    void goBack()
    {
        LoginFixture f(m_demo);
        f.router().go(QStringLiteral("/login/register"));
        auto page = openRegisterPage(f);
        // go() left no earlier page beneath this one, so going back must lead to the parent route
        // and not merely pop the stack.
        page->goBack();
        QCOMPARE(f.stack(), QStringList { u"/login"_qs });

        f.store().applyLogin(user(u"u1"_qs), u"t1"_qs);
        f.router().go(QStringLiteral("/mine/accounts/add/register"));
        auto adding = openRegisterPage(f, true);
        adding->goBack();
        QCOMPARE(f.stack(), QStringList { u"/mine/accounts/add"_qs });
    }

    // Ideographs go, with the cursor at the end; other typing is left alone.
    void accountFilter_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("cursorAfter");
        QTest::newRow("pasted ideographs") << u"中文abc"_qs << 5 << u"abc"_qs << 3;
        QTest::newRow("typed in the middle") << u"abxc"_qs << 3 << u"abxc"_qs << 3;
        // The cursor goes to the end, 3, whenever something was removed; merely shifting it past
        // the lost character would give 1.
        QTest::newRow("ideograph in the middle") << u"a中bc"_qs << 2 << u"abc"_qs << 3;
        // Both ends of the removed range, 4e00 and 9fa5, are included; 9fa6 just beyond it stays.
        QTest::newRow("range ends") << u"\u4e00x\u9fa5\u9fa6"_qs << 1 << u"x\u9fa6"_qs << 2;
        QTest::newRow("kana stays") << u"かな"_qs << 1 << u"かな"_qs << 1;
    }

    void accountFilter()
    {
        QFETCH(QString, input);
        QFETCH(int, cursor);
        QFETCH(QString, output);
        QFETCH(int, cursorAfter);
        AccountFilter filter;
        QString text = input;
        int pos = cursor;
        // validate() edits text and pos in place and still answers Acceptable, so a paste is
        // cleaned and not rejected as a whole.
        QCOMPARE(filter.validate(text, pos), QValidator::Acceptable);
        QCOMPARE(text, output);
        QCOMPARE(pos, cursorAfter);

        LoginFixture f(m_demo);
        RegisterController page(f.services(), false);
        // The setter filters as well, so text that never passed through the field's validator is
        // held to the same rule.
        page.setAccount(input);
        QCOMPARE(page.account(), output);
    }
};

VT_TEST_MAIN(TestRegisterController)
#include "test_register_controller.moc"
