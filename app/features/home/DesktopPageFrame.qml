pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Home

// A routed page that the route table frames: on a wide desktop window it sits in the right
// pane of the desktop frame, with the section's list beside it; otherwise it shows alone. The
// page is made once and moves between the two, so it keeps its state across the wide line.
Item {
    id: pageFrame

    required property HomeController controller
    required property url child
    required property var childProperties
    property string section: ""
    property string paneId: ""
    property string conversationId: ""

    readonly property bool wide: DesktopLayout.wide
    property Item page: null
    // The frame waits for the page: made before it, the frame would see no pane for a moment
    // and build the framed conversation's chat page only to tear it down half-made.
    property bool pageMade: false

    Item {
        id: alone

        anchors.fill: parent
    }

    // The router view gives focus to the item it shows, this frame: it goes on to the page.
    onActiveFocusChanged: if (activeFocus && page) page.forceActiveFocus()

    function place() {
        if (page && !wide) {
            page.parent = alone
            page.anchors.fill = alone
        }
    }

    Component.onCompleted: {
        const component = Qt.createComponent(child)
        if (component.status === Component.Ready) {
            page = component.createObject(pageFrame, childProperties)
        } else {
            console.warn("[路由] 页面加载失败：" + component.errorString())
        }
        pageMade = true
        place()
        layOut()
    }

    // Re-places the page once the frame has settled after crossing the wide line.
    Timer {
        id: placeLater

        interval: 0
        onTriggered: pageFrame.place()
    }

    onWideChanged: {
        layOut()
        placeLater.restart()
    }

    // The desktop frame while wide, loaded by its file with its properties handed over
    // (bindings where they must follow); gone below the wide line.
    function layOut() {
        if (!wide || !pageMade) {
            frameLayout.source = ""
        } else if (!frameLayout.item) {
            frameLayout.setSource("DesktopFrame.qml", {
                controller: pageFrame.controller,
                conversationId: Qt.binding(() => pageFrame.conversationId),
                section: Qt.binding(() => pageFrame.section),
                paneId: Qt.binding(() => pageFrame.paneId),
                pane: Qt.binding(() => pageFrame.page),
                fromRoute: true
            })
        }
    }

    Loader {
        id: frameLayout

        objectName: "pageFrameLayout"
        anchors.fill: parent
    }
}
