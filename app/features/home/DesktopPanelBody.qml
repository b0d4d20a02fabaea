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

        // Compass and mine share this body, each with a page of its own: built on the tab's
        // first visit and then kept, hidden while the other one or another section shows, so
        // going back to it takes one frame and finds it as it was.
        Binding {
            target: body
            property: "tabId"
            when: body.shown
            value: body.frame.activeId
            restoreMode: Binding.RestoreNone
        }

        Repeater {
            model: ["compass", "mine"]

            Item {
                id: tabPage

                required property string modelData
                readonly property bool current: body.tabId === modelData
                property bool built: false

                anchors.fill: parent
                anchors.rightMargin: 0.5
                visible: current
                onCurrentChanged: if (current) built = true
                Component.onCompleted: if (current) built = true

                Repeater {
                    model: tabPage.built ? 1 : 0

                    SlotPage {
                        objectName: "panelSlot"
                        width: tabPage.width
                        height: tabPage.height
                        controller: body.frame.controller
                        slot: tabPage.modelData
                    }
                }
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

        // Nothing chosen yet: the frame's empty-state picture, as beside the other lists.
        EmptyPane {
            objectName: "panelEmptyPane"
            anchors.fill: parent
            visible: body.frame.pane === null
            icon: body.tabId === "mine" ? "person" : "star"
            text: I18n.t("desktop.pickEntry")
        }

        PaneHost {
            anchors.fill: parent
            visible: body.frame.pane !== null
            // Only the body on show holds the routed page.
            page: body.shown ? body.frame.pane : null
        }
    }
}
