#include "composition/composition.h"
#include "composition/feature_services.h"
#include "composition/features.h"

#include "core/util/service_container.h"
#include "features/conversations/conversation_list_controller.h"
#include "features/conversations/conversation_list_services.h"
#include "features/home/home_controller.h"
#include "features/home/home_pages.h"

#include <QPointer>

namespace vt {

void registerConversationsFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    // The message tab's body and the desktop frame's list column. A chosen row goes to the
    // shell around it, which opens it beside the list or on its own route.
    s.get<HomePages>().set(QStringLiteral("message"),
        { Composition::qml("Conversations", "ConversationListPage"),
            [&s](const QVariantMap& args) -> QObject* {
                ConversationListController::OpenCallback onOpen;
                if (auto* home = qobject_cast<HomeController*>(
                        args.value(QStringLiteral("home")).value<QObject*>())) {
                    onOpen = [shell = QPointer<HomeController>(home)](const QString& id) {
                        if (shell) {
                            shell->openConversation(id);
                        }
                    };
                }
                return new ConversationListController(
                    conversationListServices(s), std::move(onOpen));
            } });
}

} // namespace vt
