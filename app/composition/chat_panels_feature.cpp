#include "composition/composition.h"
#include "composition/features.h"

#include "composition/chat_panels_factory.h"
#include "core/util/service_container.h"
#include "features/chat_panels/emoji_manage_controller.h"

namespace vt {

void registerChatPanelsFeature(Composition& app)
{
    // The custom sticker page; the composer builds the panels themselves.
    app.page(QStringLiteral("/message/emoji"), Composition::qml("ChatPanels", "EmojiManagePage"),
        [](ServiceContainer& s, const QVariantMap&) -> QObject* {
            return ChatPanelsFactory::emojiManage(s, nullptr);
        });
}

} // namespace vt
