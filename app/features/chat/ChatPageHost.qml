pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Chat

// Hosts a chat page for the chat route ("/message/chat?id=…") or the desktop frame's pane:
// builds the page's controller through the feature's factory and shows the page with it.
Item {
    id: screen

    property string conversationId: ""
    property bool embedded: false

    ChatPageFactory {
        id: factory

        conversationId: screen.conversationId
        embedded: screen.embedded
    }

    // A page serves one conversation: another controller gets a new page, so entering
    // runs again and nothing of the previous conversation carries over.
    Repeater {
        model: factory.controller ? [factory.controller] : []

        ChatPage {
            required property ChatController modelData

            width: screen.width
            height: screen.height
            controller: modelData
            messages: modelData.messages
        }
    }
}
