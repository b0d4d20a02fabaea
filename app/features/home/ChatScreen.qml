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

    onWideChanged: layout.build()
    Component.onCompleted: layout.build()

    // One layout at a time, loaded by its file with its properties handed over (bindings
    // where they must follow): the old one goes before the new one is made.
    Loader {
        id: layout

        objectName: "chatScreenLayout"
        anchors.fill: parent

        function build() {
            if (screen.wide) {
                setSource("DesktopFrame.qml", {
                    controller: screen.controller,
                    conversationId: Qt.binding(() => screen.conversationId),
                    section: "message",
                    fromRoute: true
                })
            } else {
                setSource("SlotPage.qml", {
                    objectName: "plainChat",
                    controller: screen.controller,
                    slot: "chat",
                    args: Qt.binding(() => ({ conversationId: screen.conversationId, embedded: false }))
                })
            }
        }
    }
}
