#pragma once

// The chat page on a real window as the shell shows it: the home shell's chat slot (its
// controller and page from the composition) with the dialog layer over it. A slot serves one
// conversation, so the harness makes a new one when its `conversationId` changes, as the
// desktop frame does.
#include "screen_window.h"

#include "core/router/route_table.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_header_controller.h"
#include "features/chat/chat_window_controller.h"
#include "features/home/home_controller.h"

namespace vt::test {

// The home shell's controller as the composition builds it for "/", owned by `owner`.
inline HomeController* homeController(ServiceContainer& services, QObject* owner)
{
    const Route* route = services.get<RouteTable>().find(QStringLiteral("/"));
    if (!route || !route->build) {
        return nullptr;
    }
    QObject* made = route->build({}).value(QStringLiteral("controller")).value<QObject*>();
    if (made) {
        made->setParent(owner);
    }
    return qobject_cast<HomeController*>(made);
}

// The parts' owner of the chat page shown under `root` (null when none is).
inline ChatController* shownChat(QQuickItem* root)
{
    for (QQuickItem* item = findItem(root, QStringLiteral("chatBody")); item;
         item = item->parentItem()) {
        if (auto* header = item->property("header").value<QObject*>()) {
            if (auto* c = qobject_cast<ChatController*>(header->parent())) {
                return c;
            }
        }
    }
    return nullptr;
}

// Shows the chat with `id` filling a window of that size in `w` (a composed engine's), and
// answers the controller its slot built (null when the page could not be shown).
inline ChatController* showChatPage(
    ScreenWindow& w, const QString& id, int width, int height = 800, bool embedded = false)
{
    auto* container = ServiceContainer::of(&w.engine);
    HomeController* home = container ? homeController(*container, &w.engine) : nullptr;
    if (!home) {
        return nullptr;
    }
    const bool shown = w.show("import QtQuick\nimport Vantorell.Ui\nimport Vantorell.Home\n"
                              "Item { id: root\n required property HomeController home\n"
                              " property string conversationId\n property bool embedded\n"
                              " Repeater { model: root.conversationId.length > 0"
                              " ? [root.conversationId] : []\n"
                              "  SlotPage { required property string modelData\n"
                              "   width: root.width; height: root.height\n"
                              "   controller: root.home; slot: \"chat\"\n"
                              "   args: ({ conversationId: modelData, embedded: root.embedded })"
                              " } }\n"
                              " DialogLayer { anchors.fill: parent } }",
        width,
        { { QStringLiteral("home"), QVariant::fromValue(home) },
            { QStringLiteral("conversationId"), id }, { QStringLiteral("embedded"), embedded } },
        height);
    if (!shown) {
        return nullptr;
    }
    ChatController* controller = nullptr;
    const bool found
        = QTest::qWaitFor([&] { return (controller = shownChat(w.root)) != nullptr; }, 5000);
    return found ? controller : nullptr;
}

} // namespace vt::test
