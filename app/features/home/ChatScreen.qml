pragma ComponentBehavior: Bound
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

    // One layout at a time, each a repeater of one: a loader cannot build a bound component
    // on Qt 6.4.
    Repeater {
        objectName: "chatScreenLayout"
        model: screen.wide ? 1 : 0

        DesktopFrame {
            width: screen.width
            height: screen.height
            controller: screen.controller
            conversationId: screen.conversationId
            section: "message"
            fromRoute: true
        }
    }

    Repeater {
        model: screen.wide ? 0 : 1

        SlotPage {
            objectName: "plainChat"
            width: screen.width
            height: screen.height
            controller: screen.controller
            slot: "chat"
            args: ({ conversationId: screen.conversationId, embedded: false })
        }
    }
}
