pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Home

// The page of "/": on a wide desktop window the desktop frame, otherwise the phone layout of
// a navigation bar, the four tab pages (each kept once built, so it keeps its state) and the tab
// bar. The selected tab lives in the controller, so it survives crossing the wide line.
Item {
    id: shell

    required property HomeController controller
    readonly property bool wide: DesktopLayout.wide
    // Off its window the width reads narrow: building then would make the phone layout, with
    // all four tab pages, only to replace it with the desktop frame a moment later.
    readonly property bool placed: Window.window !== null

    // The prompts that follow sign-in start after the shell's first frame.
    Component.onCompleted: {
        layout.build()
        controller.shellShown(shell)
    }

    // On the phone layout a chosen row opens its own page.
    Connections {
        target: shell.controller
        enabled: !shell.wide

        function onConversationOpened(id) {
            shell.controller.openChat(id)
        }

        function onContactOpened(id) {
            shell.controller.openContactDetail(id)
        }
    }

    onWideChanged: layout.build()
    onPlacedChanged: layout.build()

    // One layout at a time, loaded by its file with the controller handed over: the old one
    // goes before the new one is made.
    Loader {
        id: layout

        objectName: "homeLayout"
        anchors.fill: parent

        property string built: ""

        function build() {
            const file = shell.wide ? "DesktopFrame.qml" : "HomePhoneLayout.qml"
            if (!shell.placed || file === built)
                return
            built = file
            setSource(file, { controller: shell.controller })
        }
    }
}
