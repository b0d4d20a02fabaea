/*
 * Builds the route tables as plain data: an entry pairs a path with a page name, a function that
 * turns the matched route into page arguments and a function that describes the frame around the
 * page. The helpers at the top produce these functions, which need a match and so run during
 * navigation, not while a list is built. The main list starts with its own entries and then takes
 * in the news, music and external link lists, which other routers can also use by themselves. Page
 * names are only strings here, so nothing in these tables ties a route to a page's code.
 */
#include "composition/app_routes.h"

#include "core/router/app_router.h"

namespace vt::routes {

namespace {

using Args = Route::Args;

const QString kMessage = QStringLiteral("message");
const QString kContacts = QStringLiteral("contacts");
const QString kMine = QStringLiteral("mine");
const QString kCompass = QStringLiteral("compass");

// A route of the table; the router shows the placeholder naming the path until a feature
// gives it its page.
Route pending(const char* path, const char* pageName, Args args = {}, Route::Frame frame = {})
{
    // Both texts are read as Latin-1, so a path or page name with other characters would arrive
    // garbled. Arguments and frame stay default-constructed when the caller gives none, as for the
    // splash page.
    Route r;
    r.pattern = QString::fromLatin1(path);
    r.pageName = QString::fromLatin1(pageName);
    r.args = std::move(args);
    r.frame = std::move(frame);
    return r;
}

// The two-pane desktop frame; section, list row and conversation as given (or read from
// the query by the callers that need it).
Route::Frame framed(QString section = {}, QString paneKey = {}, QString conversationKey = {},
    QString fixedPane = {})
{
    // The four strings are captured by copy, so the function stays usable after the arguments of
    // the call are gone.
    return [=](const RouteMatch& m) {
        RouteFrame f;
        f.framed = true;
        f.section = section;
        // A fixed pane wins over a pane key, and with neither the pane id stays empty. For
        // example, framed(kContacts, {}, {}, "groups") gives the pane "groups" whatever the match
        // holds, while framed(kContacts, "id") gives "42" when the match's id is 42.
        f.paneId
            = !fixedPane.isEmpty() ? fixedPane : (paneKey.isEmpty() ? QString() : m.text(paneKey));
        // Independent of the pane: the friend page passes a pane key but no conversation key and
        // so gets an empty conversation id, while the chat record page passes "id" for both and
        // gets the same value twice.
        f.conversationId = conversationKey.isEmpty() ? QString() : m.text(conversationKey);
        return f;
    };
}

QVariantMap one(const char* key, const QVariant& value)
{
    return { { QString::fromLatin1(key), value } };
}

// The returned function keeps the two raw pointers, not copies, and converts them at each call.
// Callers must therefore pass text that lives as long as the route, such as string literals; a
// pointer into a temporary string would dangle.
Args textArg(const char* pageKey, const char* queryKey)
{
    return [=](const RouteMatch& m) { return one(pageKey, m.text(QString::fromLatin1(queryKey))); };
}

// The same lifetime rule holds for these pointers. The page receives a number here, where textArg
// would hand it the text unchanged.
Args intArg(const char* pageKey, const char* queryKey)
{
    return
        [=](const RouteMatch& m) { return one(pageKey, m.integer(QString::fromLatin1(queryKey))); };
}

} // namespace

QStringList parsePresetIds(const QString& text)
{
    QStringList ids;
    // For example, " 7, ,8,7," splits into five pieces and gives "7", "8", "7": blanks vanish,
    // order stays and duplicates are kept. An empty text splits into one empty piece, which the
    // check below drops, so the result is an empty list.
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString id = piece.trimmed();
        if (!id.isEmpty()) {
            ids << id;
        }
    }
    return ids;
}

QList<Route> newsRoutes()
{
    return {
        pending("/news/index", "NewsListPage", {}, framed(kCompass)),
        pending(
            "/news/detail", "NewsDetailPage",
            [](const RouteMatch& m) {
                // Only the id is text from the match; the card is an object passed along with the
                // navigation and asked for by the name of its kind.
                return QVariantMap { { QStringLiteral("articleId"), m.text(QStringLiteral("id")) },
                    { QStringLiteral("card"), m.extraOfKind("NewsCard") } };
            },
            framed(kCompass)),
    };
}

QList<Route> tunoraRoutes()
{
    // The sheet, singer and album ids are passed as integers, unlike the article id of the news
    // detail, which stays text. A page behind these entries must expect that type.
    return {
        pending("/tunora/index", "TunoraHomePage", {}, framed(kCompass)),
        pending("/tunora/search", "TunoraSearchPage", {}, framed(kCompass)),
        pending("/tunora/sheet", "TunoraSheetPage", intArg("sheetId", "id"), framed(kCompass)),
        pending("/tunora/singer", "TunoraSingerPage", intArg("singerId", "id"), framed(kCompass)),
        pending("/tunora/album", "TunoraAlbumPage", intArg("albumId", "id"), framed(kCompass)),
        pending("/tunora/player", "TunoraPlayerPage", {}, framed(kCompass)),
        pending("/tunora/downloads", "TunoraDownloadsPage", {}, framed(kCompass)),
    };
}

QList<Route> externalLinkRoutes()
{
    // framed() without arguments still turns the frame on, but leaves section, pane and
    // conversation empty.
    return {
        pending(
            "/mine/webview", "WebViewPage",
            [](const RouteMatch& m) {
                return QVariantMap { { QStringLiteral("title"), m.text(QStringLiteral("title")) },
                    { QStringLiteral("src"), m.text(QStringLiteral("src")) } };
            },
            framed()),
        pending("/mine/linkBlocked", "LinkBlockedPage", textArg("url", "url"), framed()),
        pending("/mine/linkConfirm", "LinkConfirmPage", textArg("url", "url"), framed()),
    };
}

QList<Route> appRoutes(std::function<bool()> desktopFeatures)
{
    // Another name for textArg, so the rule about string literals applies here too. The first key
    // is what the page receives and the second what the match is asked for: idOf("groupId",
    // "group_id") with group_id 9 gives groupId "9".
    const auto idOf
        = [](const char* pageKey, const char* queryKey) { return textArg(pageKey, queryKey); };
    // Shared by the chat information and chat record entries. isGroup travels as an integer, not a
    // bool, and the chat record page reads it back with toInt().
    const auto conversationAndKind = [](const RouteMatch& m) {
        return QVariantMap { { QStringLiteral("conversationId"), m.text(QStringLiteral("id")) },
            { QStringLiteral("isGroup"), m.integer(QStringLiteral("is_group")) } };
    };

    Route splash = pending("/splash", "SplashPage");

    Route scan = pending("/index/scan", "ScanPage");
    // The flag function is copied into the route and asked at each redirect, so a change of its
    // answer after the list was built still counts.
    scan.redirect = [desktopFeatures](const RouteMatch&) -> std::optional<QString> {
        // The first test covers an empty function, since calling one would throw. Without a
        // function the device counts as not being a desktop and the scan page opens.
        if (desktopFeatures && desktopFeatures()) {
            return QStringLiteral("/");
        }
        return std::nullopt;
    };

    // The list copies the routes named in it, so splash and scan must be complete before this
    // point; a redirect set on scan afterwards would not reach the list.
    QList<Route> list {
        splash,
        pending("/", "HomeShell"),
        pending("/login", "LoginPage",
            [](const RouteMatch&) {
                // The login page serves two routes. Here it gets the mode "normal" and an empty
                // account; under /mine/accounts/add it gets "addAccount" and the account from the
                // match. The two register entries differ by mode in the same way.
                return QVariantMap { { QStringLiteral("mode"), QStringLiteral("normal") },
                    { QStringLiteral("account"), QString() } };
            }),
        pending("/login/register", "RegisterPage",
            [](const RouteMatch&) { return one("mode", QStringLiteral("normal")); }),
        // The chat screen frames itself.
        pending("/message/chat", "ChatScreen", idOf("conversationId", "id")),
        pending(
            "/message/detail", "ChatInfoPage",
            [conversationAndKind](const RouteMatch& m) {
                // Starts from the shared id and group flag and adds a third key, which tells the
                // page that it stands on its own route and not beside a chat.
                QVariantMap a = conversationAndKind(m);
                a.insert(QStringLiteral("embedded"), false);
                return a;
            },
            framed(kMessage, QStringLiteral("id"), QStringLiteral("id"))),
        pending(
            "/message/group/notice", "GroupNoticePage",
            [](const RouteMatch& m) {
                // Editing is granted only when auth is exactly "1". A missing value, "0" or "true"
                // all give false.
                return QVariantMap { { QStringLiteral("groupId"), m.text(QStringLiteral("id")) },
                    { QStringLiteral("canEdit"),
                        m.text(QStringLiteral("auth")) == QLatin1String("1") } };
            },
            framed(kMessage, QStringLiteral("id"), QStringLiteral("id"))),
        // The add-members page of a group's information page; it reports through
        // GroupPickerResults whether members were added.
        pending("/message/group/addUser", "GroupMemberPickerPage", idOf("groupId", "group_id"),
            framed(kMessage, QStringLiteral("group_id"), QStringLiteral("group_id"))),
        pending("/message/record", "ChatRecordPage", conversationAndKind,
            framed(kMessage, QStringLiteral("id"), QStringLiteral("id"))),
        pending("/message/call", "CallPage"),
        pending(
            "/message/group/info", "GroupJoinPage",
            [](const RouteMatch& m) {
                // The frame of this entry names the section only, so neither pane nor conversation
                // is set from the group id, unlike the group pages that pass "group_id" to
                // framed().
                return QVariantMap { { QStringLiteral("groupId"),
                                         m.text(QStringLiteral("group_id")) },
                    { QStringLiteral("joinInfo"), m.extraOfKind("GroupJoinInfo") } };
            },
            framed(kMessage)),
        pending("/message/group/call", "GroupCallPage",
            [](const RouteMatch& m) {
                // No frame is given, as with /message/call, so the call pages are not placed in
                // the two-pane layout by this table.
                return QVariantMap { { QStringLiteral("groupId"), m.text(QStringLiteral("id")) },
                    { QStringLiteral("name"), m.text(QStringLiteral("name")) } };
            }),
        pending("/message/group/groupUser", "GroupMembersPage", idOf("groupId", "group_id"),
            framed(kMessage, QStringLiteral("group_id"), QStringLiteral("group_id"))),
        pending(
            "/index/userSelection", "UserSelectionPage",
            [](const RouteMatch& m) {
                // contact_id may hold several ids in one text: "3, 5" reaches the page as the list
                // "3", "5".
                return one("preselected", parsePresetIds(m.text(QStringLiteral("contact_id"))));
            },
            framed(kMessage)),
        pending("/message/emoji", "EmojiManagePage", {}, framed(kMessage)),
        pending("/contacts/group", "GroupListPage", {},
            framed(kContacts, {}, {}, QStringLiteral("groups"))),
        pending("/contacts/detail/friend", "FriendDataPage", idOf("userId", "id"),
            framed(kContacts, QStringLiteral("id"))),
        pending("/contacts/friend", "NewFriendsPage", {},
            framed(kContacts, {}, {}, QStringLiteral("newFriends"))),
        pending(
            "/contacts/detail", "UserDetailPage",
            [](const RouteMatch& m) {
                return QVariantMap { { QStringLiteral("userId"), m.text(QStringLiteral("id")) },
                    { QStringLiteral("groupId"), m.text(QStringLiteral("group_id")) },
                    { QStringLiteral("embedded"), false } };
            },
            framed(kContacts, QStringLiteral("id"))),
        pending("/mine/profile", "ProfilePage", {}, framed(kMine)),
        pending("/mine/setting", "SettingPage", {}, framed(kMine)),
        pending("/mine/accounts", "AccountsPage", {}, framed(kMine)),
        pending("/mine/accounts/add", "LoginPage",
            [](const RouteMatch& m) {
                return QVariantMap { { QStringLiteral("mode"), QStringLiteral("addAccount") },
                    { QStringLiteral("account"), m.text(QStringLiteral("account")) } };
            }),
        pending("/mine/accounts/add/register", "RegisterPage",
            [](const RouteMatch&) { return one("mode", QStringLiteral("addAccount")); }),
        pending("/mine/setting/notification", "NotificationSettingPage", {}, framed(kMine)),
        pending("/mine/setting/display", "DisplaySettingPage", {}, framed(kMine)),
        pending("/mine/setting/call", "CallSettingPage", {}, framed(kMine)),
        pending("/mine/secure", "SecurePage", {}, framed(kMine)),
        pending("/mine/secure/password", "PasswordChangePage", {}, framed(kMine)),
        pending("/mine/secure/account", "AccountChangePage", {}, framed(kMine)),
        pending("/mine/secure/cancel", "AccountCancelPage", {}, framed(kMine)),
        pending("/mine/about", "AboutPage", {}, framed(kMine)),
        pending("/mine/about/feature", "FeaturePage", {}, framed(kMine)),
        pending(
            "/mine/about/complaint", "ReportPage",
            [](const RouteMatch&) {
                // The match is ignored, so a query cannot change what this entry reports on.
                return QVariantMap { { QStringLiteral("target"), QStringLiteral("platform") },
                    { QStringLiteral("titleKey"), QStringLiteral("chat.complaint") } };
            },
            framed(kMine)),
        pending("/mine/doc", "DocPage", {}, framed(kMine)),
        pending("/contacts/search", "UserSearchPage", {}, framed(kContacts)),
        pending("/index/qrcode", "QrCodePage", idOf("groupId", "group_id"), framed(kMine)),
        pending("/login/qrlogin", "QrLoginPage", idOf("token", "token")),
        scan,
    };
    // The shared lists land behind the entries above, each in its own order. Callers see one flat
    // list and cannot tell where an entry came from.
    list << newsRoutes() << tunoraRoutes() << externalLinkRoutes();
    list << pending("/index/search", "SearchPage", idOf("type", "type"), framed());

    // Pending features: a framed placeholder page with the record's title, old page id and
    // plan.
    Route moments;
    // This route is filled field by field, without pending(), and needs each field set here. Its
    // arguments do not depend on the match, so the placeholder shows the same texts each time.
    moments.pattern = QStringLiteral("/compass/moments");
    moments.pageName = QStringLiteral("PlaceholderPage");
    moments.args = [](const RouteMatch&) {
        return QVariantMap { { QStringLiteral("title"), QStringLiteral("朋友圈") },
            { QStringLiteral("pageId"), QStringLiteral("pages/compass/moments") },
            { QStringLiteral("plan"), QStringLiteral("暂不做（老端那份也只是静态模板）") } };
    };
    moments.frame = framed(kCompass);
    list << moments;
    return list;
}

} // namespace vt::routes
