#include "composition/composition.h"
#include "composition/features.h"

#include "core/util/service_container.h"
#include "features/chat_info/chat_info_controller.h"
#include "features/chat_info/chat_info_factory.h"

namespace vt {

void registerChatInfoFeature(Composition& app)
{
    app.page(QStringLiteral("/message/detail"), Composition::qml("ChatInfo", "ChatInfoPage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            return ChatInfoFactory::create(c,
                args.value(QStringLiteral("conversationId")).toString(),
                args.value(QStringLiteral("isGroup")).toInt(),
                args.value(QStringLiteral("embedded")).toBool(), true, nullptr);
        });
}

} // namespace vt
