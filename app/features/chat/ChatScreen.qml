import QtQuick
import Vantorell.Chat

// The chat route ("/message/chat?id=…") and the desktop frame's pane: builds the page's
// controller through the feature's factory and shows the page with it.
Item {
    id: screen

    property string conversationId: ""
    property bool embedded: false

    ChatPageFactory {
        id: factory

        conversationId: screen.conversationId
        embedded: screen.embedded
    }

    Loader {
        anchors.fill: parent
        active: factory.controller !== null
        sourceComponent: ChatPage {
            controller: factory.controller
            messages: factory.controller.messages
        }
    }
}
