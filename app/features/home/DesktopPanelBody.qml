pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Home

// The compass or mine section of the desktop frame: the tab page, 500 wide, and beside it the
// routed page.
Item {
    id: body

    required property DesktopFrame frame
    readonly property bool shown: frame.activeSection === "panel"
    property string tabId: ""

    // The tab page of compass or mine, 500 wide.
    Rectangle {
        id: panel

        objectName: "desktopPanel"
        width: 500
        height: parent.height
        color: Theme.surface
        Rpx.scope: true

        // Compass and mine share this body: a new page for each, never the last one's. While
        // another section shows, the last of them stays.
        Binding {
            target: body
            property: "tabId"
            when: body.shown
            value: body.frame.activeId
            restoreMode: Binding.RestoreNone
        }

        Repeater {
            model: body.tabId.length > 0 ? [body.tabId] : []

            SlotPage {
                required property string modelData

                objectName: "panelSlot"
                anchors.fill: parent
                anchors.rightMargin: 0.5
                controller: body.frame.controller
                slot: modelData
            }
        }

        Rectangle {
            anchors.right: parent.right
            width: 0.5
            height: parent.height
            color: Theme.border
        }
    }

    Rectangle {
        x: panel.width
        width: parent.width - x
        height: parent.height
        color: Theme.pageBackground

        PaneHost {
            anchors.fill: parent
            visible: body.frame.pane !== null
            // Only the body on show holds the routed page.
            page: body.shown ? body.frame.pane : null
        }
    }
}
