#include "composition/composition.h"
#include "composition/features.h"

#include "core/router/app_router.h"
#include "core/util/memory_release.h"
#include "core/util/service_container.h"
#include "data/repo/contact_repository.h"
#include "data/repo/conversation_repository.h"
#include "data/store/session_store.h"
#include "domain/contacts/contact_lists.h"
#include "domain/contacts/pending_apply_count.h"
#include "features/contacts/contacts_controller.h"
#include "features/contacts/group_list_controller.h"
#include "features/home/home_controller.h"
#include "features/home/home_pages.h"

#include <QPointer>

namespace vt {

void registerContactsFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    // The contacts tab of the phone shell and the list column of the frame's contacts
    // section. In the frame without a pane a chosen friend opens beside the list.
    s.get<HomePages>().set(QStringLiteral("contacts"),
        { Composition::qml("Contacts", "ContactsPage"), [&s](const QVariantMap& args) -> QObject* {
             ContactsController::SelectCallback onSelected;
             if (args.value(QStringLiteral("desktop")).toBool()) {
                 QPointer<HomeController> home = qobject_cast<HomeController*>(
                     args.value(QStringLiteral("home")).value<QObject*>());
                 onSelected = [home](const Contact& contact) {
                     if (home) {
                         home->openContact(contact.id());
                     }
                 };
             }
             auto* contacts = new ContactsController(s.get<ContactLists>(),
                 s.get<PendingApplyCount>(), s.get<ContactRepository>(), s.get<SessionStore>(),
                 s.get<AppRouter>(), std::move(onSelected));
             // A sync reads the whole friend and group lists (ten thousand groups at scale):
             // what it freed goes back once it is done.
             QObject::connect(contacts, &ContactsController::refreshingChanged,
                 &s.get<MemoryRelease>(), [contacts, &memory = s.get<MemoryRelease>()] {
                     if (!contacts->refreshing()) {
                         memory.freed();
                     }
                 });
             return contacts;
         } });
    app.page(QStringLiteral("/contacts/group"), Composition::qml("Contacts", "GroupListPage"),
        [](ServiceContainer& s, const QVariantMap&) -> QObject* {
            return new GroupListController(s.get<ContactLists>().groups(),
                s.get<ContactRepository>(), s.get<ConversationRepository>(), s.get<SessionStore>(),
                s.get<AppRouter>());
        });
}

} // namespace vt
