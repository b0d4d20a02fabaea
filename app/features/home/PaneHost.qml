import QtQuick
import Vantorell.Ui

// The right pane that holds a routed page: white, with a thin left border, reporting a width
// of 500 to the page. The page item is only lent: it goes back to its owner when the pane goes.
Rectangle {
    id: pane

    property Item page: null

    objectName: "desktopPane"
    color: Theme.surface

    Rectangle {
        width: 0.5
        height: parent.height
        color: Theme.border
        z: 1
    }

    Item {
        id: holder

        anchors.fill: parent
        anchors.leftMargin: 0.5
        Rpx.reportedWidth: 500
        clip: true
    }

    function place() {
        if (page && page.parent !== holder) {
            page.parent = holder
            page.anchors.fill = holder
        }
    }

    onPageChanged: place()
    Component.onCompleted: place()
}
