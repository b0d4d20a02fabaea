import QtQuick
import Vantorell.Ui

// One tab of the desktop rail: its icon (green when active), a tooltip with its label after
// 500 ms of hovering, and the unread badge on the message tab.
Item {
    id: item

    required property var tab
    property bool active: false
    property string badgeText
    signal chosen()

    objectName: "railItem_" + tab.id
    width: 60
    height: 52
    activeFocusOnTab: true
    Keys.onReturnPressed: chosen()
    Keys.onSpacePressed: chosen()

    HoverHighlight {
        id: highlight

        anchors.centerIn: parent
        width: 44
        height: 44
        radius: Theme.radiusMedium

        Image {
            anchors.centerIn: parent
            width: 52 * Rpx.unit
            height: 52 * Rpx.unit
            sourceSize.width: 96
            sourceSize.height: 96
            source: item.active ? item.tab.activeIcon : item.tab.icon

            UnreadBadge {
                objectName: "railBadge"
                text: item.badgeText
                pillHeight: 16
                textSize: 10
                x: parent.width - width / 2
                y: -height / 3
            }
        }

        TapHandler {
            onTapped: item.chosen()
        }
    }

    Rectangle {
        anchors.fill: highlight
        color: "transparent"
        radius: Theme.radiusMedium
        border.color: Theme.primary
        border.width: 1.5
        visible: item.activeFocus
    }

    HoverTip {
        target: item
        text: item.tab.label
        // Beside the rail, never over the next tab's icon.
        placement: "right"
        shown: highlight.hovering
    }
}
