/*
 * Registers the pages about people: the contact card, friend data, new friends, user search, local
 * search and joining a group. Routed pages get the container and a map of arguments, and their
 * controllers receive ids as strings taken from that map. The contact card is also registered with
 * HomePages for the desktop pane, using the same QML page and the same set of services as the
 * routed card. The two cards differ in the last constructor argument and in the link back to the
 * home controller, which only the pane version makes.
 */
#include "composition/composition.h"
#include "composition/features.h"

#include "core/i18n/app_i18n.h"
#include "core/media/media_saver.h"
#include "core/notify/notice_bus.h"
#include "core/platform/platform_adapters.h"
#include "core/router/app_router.h"
#include "core/store/credential_store.h"
#include "core/ui/dialogs.h"
#include "core/ui/permission_guide.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "data/repo/contact_repository.h"
#include "data/repo/conversation_repository.h"
#include "data/repo/friend_apply_repository.h"
#include "data/repo/search_repository.h"
#include "data/store/session_store.h"
#include "domain/call/call_busy.h"
#include "domain/call/call_controller.h"
#include "domain/contacts/local_search.h"
#include "domain/contacts/pending_apply_count.h"
#include "domain/group_admin/group_admin_repository.h"
#include "domain/group_admin/member_admin_actions.h"
#include "features/home/home_controller.h"
#include "features/home/home_pages.h"
#include "features/people/friend_data_controller.h"
#include "features/people/friend_data_results.h"
#include "features/people/group_join_controller.h"
#include "features/people/local_search_controller.h"
#include "features/people/new_friends_controller.h"
#include "features/people/profile_seams.h"
#include "features/people/user_detail_controller.h"
#include "features/people/user_search_controller.h"

namespace vt {

namespace {

// Reads one argument as text. A missing key gives an invalid variant, whose toString() is an empty
// string, so callers cannot tell a missing argument from an empty one. The key is read as Latin-1,
// which is enough for the plain ASCII names used here.
QString argText(const QVariantMap& args, const char* key)
{
    return args.value(QString::fromLatin1(key)).toString();
}

// The profile card's services, routed or in the contacts pane.
UserDetailController::Services userDetailServices(ServiceContainer& c)
{
    // Both users of this bundle get the same services, so a new dependency of the card is added
    // once. The names must follow the declaration order of the Services fields.
    return {
        .contacts = c.get<ContactRepository>(),
        .conversations = c.get<ConversationRepository>(),
        .memberAdmin = c.get<MemberAdminActions>(),
        .session = c.get<SessionStore>(),
        .i18n = c.get<AppI18n>(),
        .router = c.get<AppRouter>(),
        .notices = c.get<NoticeBus>(),
        .clock = c.get<Clock>(),
        .calls = c.get<CallController>(),
        .groupCallBusy = c.get<GroupCallBusy>(),
        .launcher = c.get<UrlLauncher>(),
        .seams = c.get<ProfileSeams>(),
        .friendData = c.get<FriendDataResults>(),
        .dialogs = c.get<Dialogs>(),
        .permissions = c.get<PermissionGuide>(),
        .health = c.get<BackgroundHealth>(),
        .prefs = c.get<CredentialStore>(),
    };
}

} // namespace

// HomePages is fetched during registration, so it must already be obtainable from the container,
// while the services of the controllers are looked up later, when their page is built.
void registerPeopleFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    // Kept in a variable because the route and the desktop pane show the same QML page.
    const QUrl detailPage = Composition::qml("People", "UserDetailPage");
    app.page(QStringLiteral("/contacts/detail"), detailPage,
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            // The final false marks the routed card; the pane below passes true. The group id is
            // empty when the card is opened without a group.
            return new UserDetailController(
                userDetailServices(c), argText(args, "userId"), argText(args, "groupId"), false);
        });
    // The desktop contacts pane shows the selected contact's card.
    s.get<HomePages>().set(QStringLiteral("contactDetail"),
        { detailPage, [&s](const QVariantMap& args) -> QObject* {
             // Copied out of the arguments because the callback below needs the id after this
             // factory has returned.
             const QString id = argText(args, "userId");
             // The pane gives no group, so the group id is always empty here, even if the
             // arguments held one.
             auto* card = new UserDetailController(userDetailServices(s), id, QString(), true);
             // After the friend is deleted the pane closes the card.
             if (auto* home = qobject_cast<HomeController*>(
                     args.value(QStringLiteral("home")).value<QObject*>())) {
                 // With no home controller in the arguments the cast gives null and no link is
                 // made. Home is the context object, so Qt drops the connection when either the
                 // card or home is destroyed and the callback cannot reach a dead controller. The
                 // id is captured by value: a card opened for contact A still reports A after the
                 // pane has moved on to B.
                 QObject::connect(card, &UserDetailController::closeRequested, home,
                     [home, id] { home->contactRemoved(id); });
             }
             return card;
         } });
    app.page(QStringLiteral("/contacts/detail/friend"),
        Composition::qml("People", "FriendDataPage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            // FriendDataResults also goes to the contact card through userDetailServices, so the
            // friend data page and the card hold the same object and can pass results through it.
            return new FriendDataController(
                {
                    .contacts = c.get<ContactRepository>(),
                    .i18n = c.get<AppI18n>(),
                    .router = c.get<AppRouter>(),
                    .notices = c.get<NoticeBus>(),
                    .dialogs = c.get<Dialogs>(),
                    .friendData = c.get<FriendDataResults>(),
                },
                argText(args, "userId"));
        });
    app.page(QStringLiteral("/contacts/friend"), Composition::qml("People", "NewFriendsPage"),
        [](ServiceContainer& c, const QVariantMap&) -> QObject* {
            // The pending count comes from the container and not from this page, so it is shared
            // with whatever else reads it.
            return new NewFriendsController({
                .applies = c.get<FriendApplyRepository>(),
                .pendingApplies = c.get<PendingApplyCount>(),
                .conversations = c.get<ConversationRepository>(),
                .session = c.get<SessionStore>(),
                .router = c.get<AppRouter>(),
                .notices = c.get<NoticeBus>(),
                .dialogs = c.get<Dialogs>(),
            });
        });
    app.page(QStringLiteral("/contacts/search"), Composition::qml("People", "UserSearchPage"),
        [](ServiceContainer& c, const QVariantMap&) -> QObject* {
            return new UserSearchController({
                .search = c.get<SearchRepository>(),
                .i18n = c.get<AppI18n>(),
                .router = c.get<AppRouter>(),
                .notices = c.get<NoticeBus>(),
            });
        });
    app.page(QStringLiteral("/index/search"), Composition::qml("People", "SearchPage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            // The "type" argument is text and is turned into the search type here; a missing
            // argument reaches the conversion as an empty string.
            return new LocalSearchController(
                {
                    .contacts = c.get<ContactRepository>(),
                    .conversations = c.get<ConversationRepository>(),
                    .router = c.get<AppRouter>(),
                },
                localSearchTypeFromValue(argText(args, "type")));
        });
    app.page(QStringLiteral("/message/group/info"), Composition::qml("People", "GroupJoinPage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            const QVariant given = args.value(QStringLiteral("joinInfo"));
            std::optional<GroupJoinInfo> info;
            // The equality test is the stricter of the two: a variant that could merely be
            // converted to GroupJoinInfo is not accepted. Without a "joinInfo" argument the
            // variant is invalid, so info stays empty.
            if (given.canConvert<GroupJoinInfo>()
                && given.metaType() == QMetaType::fromType<GroupJoinInfo>()) {
                info = given.value<GroupJoinInfo>();
            }
            // The group id is passed along with the optional info, so the controller knows the
            // group even when info is empty.
            return new GroupJoinController(
                {
                    .groups = c.get<GroupAdminRepository>(),
                    .i18n = c.get<AppI18n>(),
                    .router = c.get<AppRouter>(),
                    .notices = c.get<NoticeBus>(),
                },
                argText(args, "groupId"), info);
        });
}

} // namespace vt
