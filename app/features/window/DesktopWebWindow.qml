import QtQuick
import Vantorell.Window
import Vantorell.Ui

// The web window: a strip of tabs and, below it, one page per tab, all kept alive, only the
// shown one visible.
Rectangle {
    id: window

    required property WebWindowController controller

    color: Theme.surface

    Rectangle {
        id: strip

        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: window.controller.count > 0 ? 38 : 0
        visible: window.controller.count > 0
        color: Theme.pageBackground

        ListView {
            objectName: "webTabStrip"
            anchors.fill: parent
            orientation: ListView.Horizontal
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            model: window.controller.tabs
            delegate: WebTabChip {
                onActivated: function(tabId) { window.controller.activate(tabId) }
                onClosed: function(tabId) { window.controller.close(tabId) }
            }
        }

        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: Theme.border
        }
    }

    Item {
        anchors { left: parent.left; right: parent.right; top: strip.bottom; bottom: parent.bottom }

        Repeater {
            model: window.controller.tabs
            delegate: WebTabView {
                required property int tabId
                required property bool active

                objectName: "webTabView"
                anchors.fill: parent
                visible: active
                onTitleReceived: function(title) { window.controller.setPageTitle(tabId, title) }
            }
        }
    }
}
