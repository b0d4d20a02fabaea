/*
 * Tests navigation from the text of a location to the page, arguments and frame that a view would
 * show. Most tests use a fixture that composes the real route table and puts a router over it,
 * driven by a session guard and the desktop flags; others build a bare router from a few routes of
 * their own to isolate parameters, page building, frames or redirects. A location is redirected
 * first, then matched, and its route turns the match into arguments. Objects a route builds come
 * later, when preparePage() is called, and adoptPage() hands them to the page. The guard and flags
 * must outlive the router that refers to them.
 */
#include "composition/app_routes.h"
#include "composition/composition.h"
#include "core/router/app_router.h"
#include "core/router/route_guards.h"
#include "core/router/route_table.h"
#include "core/router/session_guard.h"
#include "core/ui/desktop_flags.h"
#include "core/util/service_container.h"
#include "test_main.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace vt;

using Steps = QList<QPair<bool, bool>>;

namespace {

// Passed objects of the kinds the route table checks for.
class GroupJoinInfo : public QObject {
    Q_OBJECT
};
// Also serves as the wrong kind of object for the group info page, which accepts only a
// GroupJoinInfo.
class NewsCard : public QObject {
    Q_OBJECT
};

// Members are destroyed in reverse order, so the tester goes before the router whose model it
// watches, and the router before the services, flags and guard it uses. Keep that order when
// adding members.
struct Fixture {
    explicit Fixture(bool ready = true, bool loggedIn = true, bool desktop = false)
    {
        flags.setFeatures(desktop);
        // The guard takes loggedIn first, while the constructor above takes ready first. It is set
        // before the router exists, so the router starts from the final flags.
        guard.update(loggedIn, ready);
        // The flags are provided before the main window is composed, so they are there for
        // whatever the composition looks up.
        services.provide<DesktopFlags>(&flags);
        composeMainWindow(services);
        router = std::make_unique<AppRouter>(services.get<RouteTable>(), guard, flags);
        // Checks the stack model's signals and indexes on every change and reports a violation as
        // a failure of the running test.
        tester = std::make_unique<QAbstractItemModelTester>(
            router->stack(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    SessionGuard guard;
    DesktopFlags flags { nullptr };
    // The engine's composition gives the route table.
    ServiceContainer services;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Lists the stack from the bottom page to the top one. The paths carry no query, so tests that
// care about it compare location() instead.
QStringList pathsOf(const Router& router)
{
    QStringList out;
    for (const RoutePage& page : router.pages()) {
        out << page.match.path;
    }
    return out;
}

} // namespace

class TestRouter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void guardNotifiesOnlyOnChange();
    void redirects_data();
    void redirects();
    void guardChangesMoveTheUser_data();
    void guardChangesMoveTheUser();
    void unchangedFlagsDoNotReroute();
    void unknownPathShowsNotFound_data();
    void unknownPathShowsNotFound();
    void queryValues_data();
    void queryValues();
    void signInPagesGetTheirMode();
    void passedObjects();
    void parsePresetIds_data();
    void parsePresetIds();
    void stackOperations();
    void pushIsRedirectedToo();
    void pathParameters();
    void locationParsing_data();
    void locationParsing();
    void buildLocationRoundTrips();
    void routeTableFrames();
    void navigationLogHidesTokens();
    void pagesOwnWhatTheirRouteBuilds();
    void framedPagesShowThroughTheFramePage();
    void redirectLoopEndsOnNotFound();
};

void TestRouter::guardNotifiesOnlyOnChange()
{
    SessionGuard guard;
    QSignalSpy spy(&guard, &SessionGuard::changed);
    QVERIFY(!guard.ready());
    QVERIFY(!guard.loggedIn());
    // The same values the guard starts with, so no signal is sent. The arguments are loggedIn and
    // then ready.
    guard.update(false, false);
    QCOMPARE(spy.count(), 0);
    guard.update(true, false);
    QCOMPARE(spy.count(), 1);
    guard.update(true, false);
    QCOMPARE(spy.count(), 1);
    guard.update(true, true);
    QCOMPARE(spy.count(), 2);
    QVERIFY(guard.ready() && guard.loggedIn());
    // Signing out changes one flag only, and one changed flag is enough for a signal.
    guard.update(false, true);
    QCOMPARE(spy.count(), 3);
    QVERIFY(!guard.loggedIn());
}

void TestRouter::redirects_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<QString>("expected");

    // Being signed in does not help while the guard is not ready: the readiness rule comes before
    // the session rules.
    QTest::newRow("not ready: deep link waits on splash")
        << "/message/chat?id=7" << false << true << false << "/splash";
    QTest::newRow("not ready: splash stays") << "/splash" << false << false << false << "/splash";
    QTest::newRow("not ready: unknown path") << "/nowhere" << false << false << false << "/splash";
    QTest::newRow("ready at splash, signed in") << "/splash" << true << true << false << "/";
    QTest::newRow("ready at splash, signed out") << "/splash" << true << false << false << "/login";
    QTest::newRow("signed in: login goes home") << "/login" << true << true << false << "/";
    QTest::newRow("signed in: register goes home")
        << "/login/register" << true << true << false << "/";
    // The add-account page is open to a signed-in user, unlike the login page. The expected value
    // has no query because path() leaves it out.
    QTest::newRow("signed in: add account stays")
        << "/mine/accounts/add?account=bob" << true << true << false << "/mine/accounts/add";
    QTest::newRow("signed in: other page stays")
        << "/mine/setting" << true << true << false << "/mine/setting";
    QTest::newRow("signed out: qr login goes to login")
        << "/login/qrlogin?token=abc" << true << false << false << "/login";
    QTest::newRow("signed out: add account goes to login")
        << "/mine/accounts/add" << true << false << false << "/login";
    QTest::newRow("signed out: register stays without desktop")
        << "/login/register" << true << false << false << "/login/register";
    // Differs from the row above only in the desktop flag, so that flag alone closes the register
    // page.
    QTest::newRow("signed out: register blocked on desktop")
        << "/login/register" << true << false << true << "/login";
    // On the desktop this page is closed as well, and where the user ends up depends on the
    // session: home when signed in, login when signed out.
    QTest::newRow("desktop: add-account register, signed in")
        << "/mine/accounts/add/register" << true << true << true << "/";
    QTest::newRow("desktop: add-account register, signed out")
        << "/mine/accounts/add/register" << true << false << true << "/login";
    QTest::newRow("phone: add-account register, signed in")
        << "/mine/accounts/add/register" << true << true << false << "/mine/accounts/add/register";
    QTest::newRow("desktop: scan goes home") << "/index/scan" << true << true << true << "/";
    QTest::newRow("phone: scan stays") << "/index/scan" << true << true << false << "/index/scan";
    QTest::newRow("trailing slash is the same path") << "/login/" << true << true << false << "/";
    // %6C is the letter l, so the path is /login, and a signed-in user is sent home from there.
    // Comparing the raw text would miss this.
    QTest::newRow("encoded letters are the same path")
        << "/%6Cogin" << true << true << false << "/";
}

void TestRouter::redirects()
{
    QFETCH(QString, location);
    QFETCH(bool, ready);
    QFETCH(bool, loggedIn);
    QFETCH(bool, desktop);
    QFETCH(QString, expected);

    // Note the order: the fixture takes ready before loggedIn.
    Fixture f(ready, loggedIn, desktop);
    f.router->go(location);
    QCOMPARE(f.router->path(), expected);
    // go() replaces the whole stack, and a redirect on the way must not leave the refused page
    // below the target.
    QCOMPARE(f.router->depth(), 1);
}

void TestRouter::guardChangesMoveTheUser_data()
{
    // Each step: the guard flags (loggedIn, ready) given to the guard, and where the user is.
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("paths");

    QTest::newRow("restored session: splash then home")
        << Steps { { true, false }, { true, true } } << QStringList { "/splash", "/" };
    QTest::newRow("no session: splash then login")
        << Steps { { false, false }, { false, true } } << QStringList { "/splash", "/login" };
    // Shows that the moves work in both directions and more than once: signing out leaves the home
    // page, and signing in again leaves the login page.
    QTest::newRow("sign in, sign out, sign in") << Steps { { false, true }, { true, true },
        { false, true }, { true, true } } << QStringList { "/login", "/", "/login", "/" };
}

void TestRouter::guardChangesMoveTheUser()
{
    QFETCH(Steps, steps);
    QFETCH(QStringList, paths);

    SessionGuard guard;
    DesktopFlags flags(nullptr);
    ServiceContainer services;
    services.provide<DesktopFlags>(&flags);
    composeMainWindow(services);
    AppRouter router(services.get<RouteTable>(), guard, flags);
    // A new guard is neither ready nor signed in, so the router is on the splash page before the
    // first update.
    QCOMPARE(router.path(), QStringLiteral("/splash"));
    for (qsizetype i = 0; i < steps.size(); ++i) {
        guard.update(steps.at(i).first, steps.at(i).second);
        QCOMPARE(router.path(), paths.at(i));
        QCOMPARE(router.depth(), 1);
    }
}

void TestRouter::unchangedFlagsDoNotReroute()
{
    Fixture f(true, true);
    f.router->go(QStringLiteral("/"));
    f.router->push(QStringLiteral("/mine/setting"));
    // Created after the two navigations, so it counts only what the guard update causes.
    QSignalSpy spy(f.router.get(), &Router::navigated);
    f.guard.update(true, true);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(pathsOf(*f.router), (QStringList { "/", "/mine/setting" }));

    // A real change re-runs the chain on the current page: signing out lands on sign-in.
    f.guard.update(false, true);
    QCOMPARE(spy.count(), 1);
    // The change is reported as a reset: both pages of the signed-in user are gone, not just the
    // top one.
    QCOMPARE(spy.at(0).at(0).value<Router::Change>(), Router::Reset);
    QCOMPARE(pathsOf(*f.router), QStringList { "/login" });

    // A change that leaves the current page allowed keeps the stack as it is.
    f.router->push(QStringLiteral("/login/register"));
    spy.clear();
    // Losing readiness replaces both pages with the splash page. When it comes back the user goes
    // on from the splash page to login, and the register page is not restored.
    f.guard.update(false, false);
    QCOMPARE(pathsOf(*f.router), QStringList { "/splash" });
    f.guard.update(false, true);
    QCOMPARE(pathsOf(*f.router), QStringList { "/login" });
}

void TestRouter::unknownPathShowsNotFound_data()
{
    QTest::addColumn<QString>("location");
    QTest::newRow("plain") << "/no/such/page";
    QTest::newRow("with query") << "/message/chatx?id=5&x=%20y";
    // The path is split before it is decoded, so %2F stays inside one segment and the location
    // does not match the two segments of /message/chat.
    QTest::newRow("encoded slash is not a separator") << "/message%2Fchat?id=5";
    // An empty segment counts as a segment in the middle of a path, while a single slash at the
    // end is ignored.
    QTest::newRow("double slash") << "/message//chat";
    QTest::newRow("case differs") << "/Mine/Setting";
    QTest::newRow("extra segment") << "/mine/setting/x";
    QTest::newRow("relative") << "mine/setting";
}

void TestRouter::unknownPathShowsNotFound()
{
    QFETCH(QString, location);
    Fixture f;
    f.router->go(location);
    const RoutePage& page = f.router->current();
    QVERIFY(!page.match.found());
    QCOMPARE(page.page, AppRouter::notFoundPage());
    // The not-found page is given the location as it was asked for, with its query and escapes,
    // not a cleaned-up path.
    QCOMPARE(page.properties.value("path").toString(), location);
    QCOMPARE(f.router->location(), location);
    QCOMPARE(f.router->stack()->get(0).value("notFound").toBool(), true);
}

void TestRouter::queryValues_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QVariantMap>("args");

    QTest::newRow("chat id decoded")
        << "/message/chat?id=a%2Fb%20c" << QVariantMap { { "conversationId", "a/b c" } };
    // A plain plus is a space but %2B is a real plus, so "Team+A%2B" becomes "Team A+".
    QTest::newRow("plus is a space") << "/message/group/call?id=9&name=Team+A%2B"
                                     << QVariantMap { { "groupId", "9" }, { "name", "Team A+" } };
    // The keys are still there with empty strings, so a page can rely on its arguments even when
    // the location has no query.
    QTest::newRow("absent values are empty")
        << "/message/group/call" << QVariantMap { { "groupId", "" }, { "name", "" } };
    QTest::newRow("album id not a number is 0")
        << "/tunora/album?id=abc" << QVariantMap { { "albumId", qint64(0) } };
    // An escape takes two hex digits, so "%2042" is a blank followed by 42, and the number is read
    // in spite of the blank.
    QTest::newRow("album id") << "/tunora/album?id=%2042"
                              << QVariantMap { { "albumId", qint64(42) } };
    QTest::newRow("sheet id absent is 0")
        << "/tunora/sheet" << QVariantMap { { "sheetId", qint64(0) } };
    // A group kind that is not a number falls back to 0, as the ids do. The embedded argument is
    // not from the query: the route adds it.
    QTest::newRow("detail group kind x is 0")
        << "/message/detail?id=5&is_group=x"
        << QVariantMap { { "conversationId", "5" }, { "isGroup", qint64(0) },
               { "embedded", false } };
    QTest::newRow("record group kind")
        << "/message/record?id=5&is_group=1"
        << QVariantMap { { "conversationId", "5" }, { "isGroup", qint64(1) } };
    QTest::newRow("notice editable only for auth 1")
        << "/message/group/notice?id=3&auth=1"
        << QVariantMap { { "groupId", "3" }, { "canEdit", true } };
    // Only the text 1 gives the right to edit. The word true does not, so an unexpected value
    // leaves the notice read-only.
    QTest::newRow("notice auth other") << "/message/group/notice?id=3&auth=true"
                                       << QVariantMap { { "groupId", "3" }, { "canEdit", false } };
    QTest::newRow("repeated key keeps the last")
        << "/contacts/detail?id=1&id=2&group_id=g"
        << QVariantMap { { "userId", "2" }, { "groupId", "g" }, { "embedded", false } };
    QTest::newRow("add account prefilled")
        << "/mine/accounts/add?account=%E5%BC%A0%E4%B8%89"
        << QVariantMap { { "mode", "addAccount" }, { "account", QString::fromUtf8("张三") } };
    // Values are decoded after the query is split, so %26 ends up as an ampersand inside the title
    // and does not start a new key.
    QTest::newRow("web view title and src")
        << "/mine/webview?title=A%26B&src=https%3A%2F%2Fexample.com%2Fp%3Fq%3D1"
        << QVariantMap { { "title", "A&B" }, { "src", "https://example.com/p?q=1" } };
    QTest::newRow("fragment is not part of the query")
        << "/mine/linkConfirm?url=x#frag" << QVariantMap { { "url", "x" } };
    QTest::newRow("search type") << "/index/search?type=2" << QVariantMap { { "type", "2" } };
    // Both arguments are fixed by the route, since the location has no query at all.
    QTest::newRow("complaint target")
        << "/mine/about/complaint"
        << QVariantMap { { "target", "platform" }, { "titleKey", "chat.complaint" } };
}

void TestRouter::queryValues()
{
    QFETCH(QString, location);
    QFETCH(QVariantMap, args);
    Fixture f;
    f.router->go(location);
    QVERIFY2(f.router->current().match.found(), qPrintable(f.router->location()));
    // The whole map is compared, so an argument too many fails the test just like one that is
    // missing or wrong.
    QCOMPARE(f.router->current().args, args);
}

// Both pages get the normal mode when reached this way. Only the login page also takes an account,
// which is empty when the location names none.
void TestRouter::signInPagesGetTheirMode()
{
    Fixture f(true, false);
    f.router->go(QStringLiteral("/login"));
    QCOMPARE(f.router->current().args, (QVariantMap { { "mode", "normal" }, { "account", "" } }));
    f.router->go(QStringLiteral("/login/register"));
    QCOMPARE(f.router->current().args, (QVariantMap { { "mode", "normal" } }));
}

void TestRouter::passedObjects()
{
    Fixture f;
    GroupJoinInfo info;
    NewsCard card;

    // The object travels as a plain QObject pointer, so the route has to check its real type
    // before it gives it to the page.
    f.router->push(
        QStringLiteral("/message/group/info?group_id=12"), QVariant::fromValue<QObject*>(&info));
    QCOMPARE(f.router->current().args.value("groupId").toString(), QStringLiteral("12"));
    QCOMPARE(f.router->current().args.value("joinInfo").value<QObject*>(), &info);
    QCOMPARE(f.router->current().match.extra.value<QObject*>(), &info);

    // Another kind of object is not given to the page.
    f.router->push(
        QStringLiteral("/message/group/info?group_id=12"), QVariant::fromValue<QObject*>(&card));
    // The card is a valid object of the wrong kind, so the argument holds no value instead of an
    // object the page cannot use.
    QVERIFY(!f.router->current().args.value("joinInfo").isValid());
    // An extra that is not an object at all is left out in the same way.
    f.router->push(QStringLiteral("/message/group/info"), QVariantMap { { "id", 1 } });
    QVERIFY(!f.router->current().args.value("joinInfo").isValid());

    f.router->push(QStringLiteral("/news/detail?id=n1"), QVariant::fromValue<QObject*>(&card));
    QCOMPARE(f.router->current().args.value("card").value<QObject*>(), &card);
    QCOMPARE(f.router->current().args.value("articleId").toString(), QStringLiteral("n1"));

    // The extra stays with its page through a guard re-run that keeps the page.
    f.guard.update(true, true);
    QCOMPARE(f.router->current().args.value("card").value<QObject*>(), &card);
}

void TestRouter::parsePresetIds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("empty") << "" << QStringList();
    // Splitting at the commas gives a blank, 3, an empty piece, 5 with blanks and another empty
    // piece. Trimming and dropping the empty ones leaves 3 and 5.
    QTest::newRow("blanks and empty pieces") << " ,3,, 5 ," << QStringList { "3", "5" };
    QTest::newRow("order kept") << "9,1" << QStringList { "9", "1" };
}

void TestRouter::parsePresetIds()
{
    QFETCH(QString, text);
    QFETCH(QStringList, ids);
    QCOMPARE(routes::parsePresetIds(text), ids);

    Fixture f;
    // The same text goes through a real location as well. It is encoded so that its commas and
    // blanks reach the parser unchanged.
    f.router->go(QStringLiteral("/index/userSelection?contact_id=")
        + QString::fromLatin1(QUrl::toPercentEncoding(text)));
    QCOMPARE(f.router->current().args.value("preselected").toStringList(), ids);
}

void TestRouter::stackOperations()
{
    Fixture f;
    f.router->go(QStringLiteral("/"));
    QSignalSpy navigated(f.router.get(), &Router::navigated);
    // The last page cannot be popped. The refused call returns false and sends no signal, so the
    // view never ends up without a page.
    QVERIFY(!f.router->canPop());
    QVERIFY(!f.router->pop());
    QCOMPARE(navigated.count(), 0);

    f.router->push(QStringLiteral("/mine/setting"));
    f.router->push(QStringLiteral("/mine/setting/display"));
    QCOMPARE(pathsOf(*f.router), (QStringList { "/", "/mine/setting", "/mine/setting/display" }));
    QVERIFY(f.router->canPop());

    // Only the top page is exchanged; the pages below it stay.
    f.router->replace(QStringLiteral("/mine/setting/call"));
    QCOMPARE(pathsOf(*f.router), (QStringList { "/", "/mine/setting", "/mine/setting/call" }));

    QVERIFY(f.router->pop());
    QCOMPARE(pathsOf(*f.router), (QStringList { "/", "/mine/setting" }));

    f.router->push(QStringLiteral("/mine/setting"));
    QCOMPARE(f.router->depth(), 3);
    // The same path twice gives two separate entries, and each has its own key, so a view can tell
    // them apart.
    QVERIFY(f.router->stack()->get(1).value("key") != f.router->stack()->get(2).value("key"));

    f.router->go(QStringLiteral("/mine/about?x=1"));
    QCOMPARE(pathsOf(*f.router), QStringList { "/mine/about" });
    QCOMPARE(f.router->location(), QStringLiteral("/mine/about?x=1"));

    // One entry for each navigation after the spy was made: two pushes, a replace, a pop, a push
    // and the go, which counts as a reset. The refused pop adds none.
    const QList<Router::Change> kinds { Router::Push, Router::Push, Router::Replace, Router::Pop,
        Router::Push, Router::Reset };
    // Compared first, because a mismatch ends the test here and the loop cannot read past the
    // recorded signals.
    QCOMPARE(navigated.count(), kinds.size());
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        QCOMPARE(navigated.at(i).at(0).value<Router::Change>(), kinds.at(i));
    }
}

void TestRouter::pushIsRedirectedToo()
{
    Fixture f(true, true, true);
    f.router->go(QStringLiteral("/mine/accounts"));
    f.router->push(QStringLiteral("/mine/accounts/add/register"));
    // The redirect target takes the place of the pushed page, so the accounts page stays below it.
    // A redirect during a push does not reset the stack.
    QCOMPARE(pathsOf(*f.router), (QStringList { "/mine/accounts", "/" }));
    // The scan page is closed on the desktop, so the home page on top is replaced by the home page
    // and the paths stay the same.
    f.router->replace(QStringLiteral("/index/scan"));
    QCOMPARE(pathsOf(*f.router), (QStringList { "/mine/accounts", "/" }));
}

void TestRouter::pathParameters()
{
    Route user;
    user.pattern = QStringLiteral("/user/:id/posts/:post");
    user.pageName = QStringLiteral("PostPage");
    user.page = QUrl(QStringLiteral("qrc:/post.qml"));
    // text() finds values from the path, such as id, as well as from the query, such as sort.
    // integer() gives a 64-bit number.
    user.args = [](const RouteMatch& m) {
        return QVariantMap { { "user", m.text("id") }, { "post", m.integer("post") },
            { "sort", m.text("sort") } };
    };
    Router::Options options;
    options.notFoundPage = QUrl(QStringLiteral("qrc:/lost.qml"));
    // A bare router with one route and no redirect rule, so only matching and arguments are at
    // work here.
    Router router({ user }, options);
    QVERIFY(!router.current().match.found()); // "/" has no route here

    router.go(QStringLiteral("/user/a%20b/posts/17?sort=new"));
    QCOMPARE(router.current().page, user.page);
    // The properties equal the arguments because this route has nothing to build.
    QCOMPARE(router.current().properties,
        (QVariantMap { { "user", "a b" }, { "post", qint64(17) }, { "sort", "new" } }));
    QCOMPARE(router.current().match.pathParams.value("id"), QStringLiteral("a b"));

    // A parameter needs at least one character, so the empty segment does not match and no empty
    // id reaches the page.
    router.go(QStringLiteral("/user//posts/1"));
    QVERIFY(!router.current().match.found());
    // The escaped slash does not split the segment. The parameter is decoded after matching and
    // then contains the slash.
    router.go(QStringLiteral("/user/x%2Fy/posts/1"));
    QCOMPARE(router.current().match.pathParams.value("id"), QStringLiteral("x/y"));
}

void TestRouter::locationParsing_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("queryKey");
    QTest::addColumn<QString>("queryValue");

    QTest::newRow("empty is root") << ""
                                   << "/"
                                   << ""
                                   << "";
    QTest::newRow("query only") << "?a=1"
                                << "/"
                                << "a"
                                << "1";
    // A key without an equals sign is kept with an empty value, so its presence can still be seen.
    QTest::newRow("key without value") << "/x?flag"
                                       << "/x"
                                       << "flag"
                                       << "";
    // Only the first equals sign separates key and value; the later one belongs to the value.
    QTest::newRow("value with equals") << "/x?a=b=c"
                                       << "/x"
                                       << "a"
                                       << "b=c";
    QTest::newRow("encoded key") << "/x?a%20b=1"
                                 << "/x"
                                 << "a b"
                                 << "1";
    // Unlike query values, the parsed path keeps its escapes, which leaves the decoding to the
    // matching of each segment.
    QTest::newRow("unicode path") << "/%E4%B8%AD"
                                  << "/%E4%B8%AD"
                                  << ""
                                  << "";
    // Neither %zz nor the cut-off %4 is a full escape, so both stay as written and the location
    // still counts as valid.
    QTest::newRow("bad escape kept") << "/x?a=%zz%4"
                                     << "/x"
                                     << "a"
                                     << "%zz%4";
    // An escape in the last three characters is complete and must be decoded: %41 is the letter A.
    // A bound one too small would leave it as text.
    QTest::newRow("escape at the end") << "/x?a=b%41"
                                       << "/x"
                                       << "a"
                                       << "bA";
}

void TestRouter::locationParsing()
{
    QFETCH(QString, location);
    QFETCH(QString, path);
    QFETCH(QString, queryKey);
    QFETCH(QString, queryValue);
    const ParsedLocation parsed = parseLocation(location);
    QVERIFY(parsed.valid);
    QCOMPARE(parsed.path, path);
    if (!queryKey.isEmpty()) {
        // Checked apart from the value, because a missing key would also read as an empty string
        // and the row with the bare flag would pass without it.
        QVERIFY(parsed.query.contains(queryKey));
        QCOMPARE(parsed.query.value(queryKey), queryValue);
    }
}

void TestRouter::buildLocationRoundTrips()
{
    // The text contains the characters that have a meaning in a query, plus a letter outside
    // ASCII, so a missing escape would change it on the way back.
    const QVariantMap query { { "id", "a&b=c d+e/ü" }, { "n", 5 } };
    const QString location = buildLocation(QStringLiteral("/message/chat"), query);
    QVERIFY(!location.contains(QLatin1Char(' ')));
    const ParsedLocation parsed = parseLocation(location);
    QCOMPARE(parsed.path, QStringLiteral("/message/chat"));
    QCOMPARE(parsed.query.value("id"), QStringLiteral("a&b=c d+e/ü"));
    // Numbers come back as text, since a location has no types.
    QCOMPARE(parsed.query.value("n"), QStringLiteral("5"));
}

void TestRouter::routeTableFrames()
{
    Fixture f;
    struct Case {
        const char* location;
        bool framed;
        const char* section;
        const char* paneId;
        const char* conversationId;
    };
    // The pane id comes from the id or group_id of the query, or is a fixed name such as groups or
    // newFriends. In these rows the conversation id is filled only in the message section. A page
    // may be framed without belonging to a section, as the web view is.
    const Case cases[] = {
        { "/message/chat?id=5", false, "", "", "" },
        { "/message/detail?id=5", true, "message", "5", "5" },
        { "/message/group/groupUser?group_id=g1", true, "message", "g1", "g1" },
        { "/message/group/addUser?group_id=g1", true, "message", "g1", "g1" },
        { "/contacts/group", true, "contacts", "groups", "" },
        { "/contacts/friend", true, "contacts", "newFriends", "" },
        { "/contacts/detail/friend?id=u1", true, "contacts", "u1", "" },
        { "/mine/setting", true, "mine", "", "" },
        { "/mine/webview?src=x", true, "", "", "" },
        { "/tunora/player", true, "compass", "", "" },
        { "/compass/moments", true, "compass", "", "" },
        { "/login/qrlogin?token=t", false, "", "", "" },
    };
    for (const Case& c : cases) {
        f.router->go(QString::fromLatin1(c.location));
        // A reference into the current page, so it must not be used after the next navigation;
        // each pass takes a new one.
        const RouteFrame& frame = f.router->current().frame;
        QVERIFY2(f.router->current().match.found(), c.location);
        QCOMPARE(frame.framed, c.framed);
        QCOMPARE(frame.section, QString::fromLatin1(c.section));
        QCOMPARE(frame.paneId, QString::fromLatin1(c.paneId));
        QCOMPARE(frame.conversationId, QString::fromLatin1(c.conversationId));
    }

    // The pending record gives its page the title, old page id and plan; the group-call page
    // (the last one built) and the splash page are real.
    f.router->go(QStringLiteral("/compass/moments"));
    QCOMPARE(f.router->current().args,
        (QVariantMap { { "title", QString::fromUtf8("朋友圈") },
            { "pageId", QStringLiteral("pages/compass/moments") },
            { "plan", QString::fromUtf8("暂不做（老端那份也只是静态模板）") } }));
    f.router->go(QStringLiteral("/message/group/call?id=1"));
    QCOMPARE(f.router->current().page, QUrl("qrc:/qt/qml/Vantorell/GroupCall/GroupCallPage.qml"));
    // The user stays signed in but the guard is no longer ready, which is enough to show the
    // splash page.
    f.guard.update(true, false);
    QCOMPARE(f.router->current().page, QUrl("qrc:/qt/qml/Vantorell/Splash/SplashPage.qml"));

    // The counts and order of the shared lists.
    QCOMPARE(routes::newsRoutes().size(), 2);
    QCOMPARE(routes::tunoraRoutes().size(), 7);
    QCOMPARE(routes::externalLinkRoutes().size(), 3);
    const QList<Route> all = routes::appRoutes({});
    // The shared lists checked above are part of the total of 53. When a route is added to a list,
    // its own count and this sum have to change together.
    QCOMPARE(all.size(), 39 + 2 + 7 + 3 + 1 + 1);
    // Index 38 is the last of the first 39 routes, so this fixes where the first group ends.
    QCOMPARE(all.at(38).pattern, QStringLiteral("/index/scan"));
    QCOMPARE(all.constLast().pattern, QStringLiteral("/compass/moments"));
}

// A page gets its args and what its route builds from them; the page owns the built objects,
// a page that could not be made frees them, and a failing build shows the placeholder.
void TestRouter::pagesOwnWhatTheirRouteBuilds()
{
    int builds = 0;
    Route page;
    page.pattern = QStringLiteral("/item");
    page.page = QUrl(QStringLiteral("qrc:/Item.qml"));
    page.args = [](const RouteMatch& m) {
        return QVariantMap { { QStringLiteral("id"), m.text(QStringLiteral("id")) } };
    };
    // Receives the finished arguments, not the location. The object's name records the id, which
    // shows that they arrived.
    page.build = [&builds](const QVariantMap& args) {
        ++builds;
        auto* controller = new QObject;
        controller->setObjectName(args.value(QStringLiteral("id")).toString());
        return QVariantMap { { QStringLiteral("controller"), QVariant::fromValue(controller) } };
    };
    Route broken;
    broken.pattern = QStringLiteral("/broken");
    broken.page = QUrl(QStringLiteral("qrc:/Broken.qml"));
    // The exception must not leave the router. Its text is looked for on the placeholder page
    // further down.
    broken.build
        = [](const QVariantMap&) -> QVariantMap { throw std::runtime_error("no service"); };
    Router::Options options;
    options.initialLocation = QStringLiteral("/item?id=7");
    options.placeholderPage = AppRouter::placeholderPage();
    Router router({ page, broken }, options);
    QCOMPARE(builds, 0); // nothing is built until a view shows the page

    // The result is a pair: the page's URL and then its properties, which hold the arguments
    // together with what was built.
    const QVariantList shown = router.preparePage(0);
    QCOMPARE(shown.value(0).toUrl(), page.page);
    const QVariantMap properties = shown.value(1).toMap();
    QCOMPARE(properties.value("id").toString(), QStringLiteral("7"));
    // A QPointer turns null when the object is deleted, which is how the test sees who frees it
    // and when.
    QPointer<QObject> controller = properties.value("controller").value<QObject*>();
    QVERIFY(controller);
    QCOMPARE(controller->objectName(), QStringLiteral("7"));
    // Until a page adopts it, the router is the parent, so the object is not lost if no page ever
    // comes.
    QCOMPARE(controller->parent(), &router);

    auto item = std::make_unique<QObject>();
    // Adopting moves the object from the router to the page, and from then on it lives and dies
    // with the page.
    router.adoptPage(item.get(), properties);
    QCOMPARE(controller->parent(), item.get());
    item.reset();
    QVERIFY(!controller); // gone with its page

    // A page that could not be made: what was built for it goes at once.
    QPointer<QObject> orphan
        = router.preparePage(0).value(1).toMap().value("controller").value<QObject*>();
    QVERIFY(orphan);
    // A null page stands for one that failed to load. The properties have to be handed back, as
    // they tell the router which objects to free.
    router.adoptPage(
        nullptr, { { QStringLiteral("controller"), QVariant::fromValue(orphan.data()) } });
    QVERIFY(!orphan);
    // Each preparePage() call builds anew, so preparing the same page twice gave two controllers,
    // not one shared between them.
    QCOMPARE(builds, 2);
    // An index beyond the stack gives an empty list instead of an error.
    QCOMPARE(router.preparePage(5), QVariantList());

    // The push itself works, because the failing build runs only when the page is prepared.
    router.push(QStringLiteral("/broken"));
    const QVariantList failed = router.preparePage(1);
    QCOMPARE(failed.value(0).toUrl(), AppRouter::placeholderPage());
    // The placeholder is told the location that failed as its label and the text of the exception
    // as its detail.
    QCOMPARE(failed.value(1).toMap().value("label").toString(), QStringLiteral("/broken"));
    QCOMPARE(failed.value(1).toMap().value("detail").toString(), QStringLiteral("no service"));
}

// With a frame page, a framed route shows through it: the frame page gets the routed page,
// its properties (with what its route built), the frame's values and the frame's own
// controller, and adopts all of them. Routes without a frame show alone.
void TestRouter::framedPagesShowThroughTheFramePage()
{
    // Makes a controller whose name tells later whether the route or the frame built it. The build
    // functions below hold their own copy of this helper.
    const auto named = [](const QString& name) {
        auto* o = new QObject;
        o->setObjectName(name);
        return QVariantMap { { QStringLiteral("controller"), QVariant::fromValue(o) } };
    };
    Route plain;
    plain.pattern = QStringLiteral("/plain");
    plain.page = QUrl(QStringLiteral("qrc:/Plain.qml"));
    plain.build = [named](const QVariantMap&) { return named(QStringLiteral("plain")); };
    // Copies the page and the build function too, so the two routes differ only in pattern and
    // frame.
    Route framed = plain;
    framed.pattern = QStringLiteral("/framed");
    framed.frame = [](const RouteMatch&) {
        return RouteFrame { true, QStringLiteral("mine"), QStringLiteral("row"), {} };
    };
    Router::Options options;
    options.initialLocation = QStringLiteral("/plain");
    options.framePage = QUrl(QStringLiteral("qrc:/Frame.qml"));
    options.frameBuild = [named](const QVariantMap&) { return named(QStringLiteral("frame")); };
    Router router({ plain, framed }, options);

    // A frame page is configured, yet this route has no frame, so its own page is returned
    // directly.
    QCOMPARE(router.preparePage(0).value(0).toUrl(), plain.page);
    router.push(QStringLiteral("/framed"));
    const QVariantList shown = router.preparePage(1);
    QCOMPARE(shown.value(0).toUrl(), options.framePage);
    const QVariantMap outer = shown.value(1).toMap();
    // The routed page is not shown by itself here: the frame page gets its URL as child and loads
    // it.
    QCOMPARE(outer.value("child").toUrl(), plain.page);
    QCOMPARE(outer.value("section").toString(), QStringLiteral("mine"));
    QCOMPARE(outer.value("paneId").toString(), QStringLiteral("row"));
    // Both controllers use the same property name. The frame's is at the top level and the page's
    // is inside childProperties, so neither overwrites the other.
    QPointer<QObject> frame = outer.value("controller").value<QObject*>();
    QPointer<QObject> child
        = outer.value("childProperties").toMap().value("controller").value<QObject*>();
    QCOMPARE(frame->objectName(), QStringLiteral("frame"));
    QCOMPARE(child->objectName(), QStringLiteral("plain"));

    auto item = std::make_unique<QObject>();
    // Only the outer map is passed, so the router has to look into childProperties as well to find
    // the page's controller.
    router.adoptPage(item.get(), outer);
    QCOMPARE(frame->parent(), item.get());
    QCOMPARE(child->parent(), item.get());
    item.reset();
    QVERIFY(!frame && !child);
}

void TestRouter::navigationLogHidesTokens()
{
    Fixture f;
    // Announced before the navigation that logs it. The test also fails if the message never
    // comes, so this checks the exact text, including the number of pages.
    QTest::ignoreMessage(QtInfoMsg, "[路由] /mine/setting?x=1（1 页）");
    f.router->go(QStringLiteral("/mine/setting?x=1"));
    // Only the token's value is masked. The other parameter stays readable, and the count is now
    // two pages.
    QTest::ignoreMessage(QtInfoMsg, "[路由] /login/qrlogin?token=***&b=2（2 页）");
    f.router->push(QStringLiteral("/login/qrlogin?token=secret-code&b=2"));
    // Nor does the placeholder show it.
    QVERIFY(!f.router->current().properties.value("detail").toString().contains("secret"));
}

void TestRouter::redirectLoopEndsOnNotFound()
{
    Router::Options options;
    options.notFoundPage = QUrl(QStringLiteral("qrc:/lost.qml"));
    // Each path is sent on: /a to /b, and anything else to /a. The chain never settles, so only
    // the router's own limit can end it.
    options.redirect = [](const QString& path) -> std::optional<QString> {
        return path == QLatin1String("/a") ? QStringLiteral("/b") : QStringLiteral("/a");
    };
    // Set up before the router is made, because the constructor already resolves the first
    // location and logs the warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("重定向次数过多"));
    Router router({}, options);
    QCOMPARE(router.current().page, options.notFoundPage);
    // Giving up still leaves one page on the stack, so there is something to show.
    QCOMPARE(router.depth(), 1);
}

// The tests compare page URLs and properties and load no page, so they can run without a GUI.
VT_TEST_GUILESS_MAIN(TestRouter)
#include "test_router.moc"
