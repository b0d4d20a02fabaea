/*
 * Builds the information page's controller for one conversation and ties it to the
 * "/message/detail" route. The group card is made as a child of the page controller, which passes
 * the user's rank back to it through a callback.
 */
#include "composition/chat_pages.h"
#include "composition/composition.h"
#include "composition/feature_services.h"
#include "composition/features.h"

#include "core/util/service_container.h"
#include "features/chat_info/chat_info_controller.h"
#include "features/group_card/group_card_controller.h"

namespace vt {

ChatInfoController* makeChatInfoController(ServiceContainer& c, const QString& conversationId,
    int pageKind, bool embedded, bool ownClear, QObject* parent)
{
    // Created first because the card below takes it as parent.
    auto* controller = new ChatInfoController(
        chatInfoServices(c), conversationId, pageKind, embedded, ownClear, parent);
    // Built for every kind: a row first stored as a group still gets its card.
    GroupCardController* card = makeGroupCardController(c, conversationId, controller);
    controller->setGroupCard(
        card, [card](bool owner, bool manager) { card->setPermissions(owner, manager); });
    return controller;
}

void registerChatInfoFeature(Composition& app)
{
    app.page(QStringLiteral("/message/detail"), Composition::qml("ChatInfo", "ChatInfoPage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            // An absent argument falls back to Qt's defaults: an empty id, kind 0 and not
            // embedded. Here the page does its own clearing.
            return makeChatInfoController(c,
                args.value(QStringLiteral("conversationId")).toString(),
                args.value(QStringLiteral("isGroup")).toInt(),
                args.value(QStringLiteral("embedded")).toBool(), true, nullptr);
        });
}

} // namespace vt
