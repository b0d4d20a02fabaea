// qmllint disable unqualified
// Its layouts are components made by loaders, which Qt 6.4 cannot create as bound components,
// so they read this item by id.
import QtQuick
import Vantorell.Ui
import Vantorell.Home

// The page of "/message/chat": on a wide desktop window the desktop frame with this
// conversation selected in the message section, otherwise the plain chat page.
Item {
    id: screen

    required property HomeController controller
    property string conversationId: ""
    readonly property bool wide: DesktopLayout.wide

    Loader {
        objectName: "chatScreenLayout"
        anchors.fill: parent
        sourceComponent: screen.wide ? frameLayout : plainLayout
    }

    Component {
        id: frameLayout

        DesktopFrame {
            controller: screen.controller
            conversationId: screen.conversationId
            section: "message"
            fromRoute: true
        }
    }

    Component {
        id: plainLayout

        SlotPage {
            objectName: "plainChat"
            controller: screen.controller
            slot: "chat"
            args: ({ conversationId: screen.conversationId, embedded: false })
        }
    }
}
