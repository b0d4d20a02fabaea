#pragma once

// The chat page on a real window as the shell shows it: the page host with the dialog layer
// over it. The harness root's `id` and `embedded` are the host's, so a test can move the
// page to another conversation by setting them.
#include "screen_window.h"

#include "features/chat/chat_controller.h"

namespace vt::test {

// Shows the chat with `id` filling a window of that size in `w`, and answers the controller
// its host built (null when the page could not be shown).
inline ChatController* showChatPage(
    ScreenWindow& w, const QString& id, int width, int height = 800, bool embedded = false)
{
    const bool shown = w.show("import QtQuick\nimport Vantorell.Ui\nimport Vantorell.Chat\n"
                              "Item { property alias id: screen.conversationId\n"
                              " property alias embedded: screen.embedded\n"
                              " ChatPageHost { id: screen; anchors.fill: parent }\n"
                              " DialogLayer { anchors.fill: parent } }",
        width, { { QStringLiteral("id"), id }, { QStringLiteral("embedded"), embedded } }, height);
    return shown ? w.root->findChild<ChatController*>() : nullptr;
}

} // namespace vt::test
