#include "composition/composition.h"
#include "composition/feature_services.h"
#include "composition/features.h"

#include "core/util/service_container.h"
#include "domain/contacts/local_search.h"
#include "features/home/home_controller.h"
#include "features/home/home_pages.h"
#include "features/people/friend_data_controller.h"
#include "features/people/group_join_controller.h"
#include "features/people/local_search_controller.h"
#include "features/people/new_friends_controller.h"
#include "features/people/people_services.h"
#include "features/people/user_detail_controller.h"
#include "features/people/user_search_controller.h"

namespace vt {

namespace {

QString argText(const QVariantMap& args, const char* key)
{
    return args.value(QString::fromLatin1(key)).toString();
}

} // namespace

void registerPeopleFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    const QUrl detailPage = Composition::qml("People", "UserDetailPage");
    app.page(QStringLiteral("/contacts/detail"), detailPage,
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            return new UserDetailController(
                peopleServices(c), argText(args, "userId"), argText(args, "groupId"), false);
        });
    // The desktop contacts pane shows the selected contact's card.
    s.get<HomePages>().set(QStringLiteral("contactDetail"),
        { detailPage, [&s](const QVariantMap& args) -> QObject* {
             const QString id = argText(args, "userId");
             auto* card = new UserDetailController(peopleServices(s), id, QString(), true);
             // After the friend is deleted the pane closes the card.
             if (auto* home = qobject_cast<HomeController*>(
                     args.value(QStringLiteral("home")).value<QObject*>())) {
                 QObject::connect(card, &UserDetailController::closeRequested, home,
                     [home, id] { home->contactRemoved(id); });
             }
             return card;
         } });
    app.page(QStringLiteral("/contacts/detail/friend"),
        Composition::qml("People", "FriendDataPage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            return new FriendDataController(peopleServices(c), argText(args, "userId"));
        });
    app.page(QStringLiteral("/contacts/friend"), Composition::qml("People", "NewFriendsPage"),
        [](ServiceContainer& c, const QVariantMap&) -> QObject* {
            return new NewFriendsController(peopleServices(c));
        });
    app.page(QStringLiteral("/contacts/search"), Composition::qml("People", "UserSearchPage"),
        [](ServiceContainer& c, const QVariantMap&) -> QObject* {
            return new UserSearchController(peopleServices(c));
        });
    app.page(QStringLiteral("/index/search"), Composition::qml("People", "SearchPage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            return new LocalSearchController(
                peopleServices(c), localSearchTypeFromValue(argText(args, "type")));
        });
    app.page(QStringLiteral("/message/group/info"), Composition::qml("People", "GroupJoinPage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            const QVariant given = args.value(QStringLiteral("joinInfo"));
            std::optional<GroupJoinInfo> info;
            if (given.canConvert<GroupJoinInfo>()
                && given.metaType() == QMetaType::fromType<GroupJoinInfo>()) {
                info = given.value<GroupJoinInfo>();
            }
            return new GroupJoinController(peopleServices(c), argText(args, "groupId"), info);
        });
}

} // namespace vt
