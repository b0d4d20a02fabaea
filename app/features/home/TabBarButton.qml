import QtQuick
import Vantorell.Ui

// One button of the phone tab bar: the tab's icon and label, green when selected, and the
// unread badge on the message tab.
Item {
    id: button

    required property var tab
    property bool selected: false
    property string badgeText
    signal chosen()

    readonly property color tint: selected ? Theme.positive : Theme.navIcon

    objectName: "tabButton_" + tab.id
    activeFocusOnTab: true
    Keys.onReturnPressed: chosen()
    Keys.onSpacePressed: chosen()

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: Theme.radiusSmall
        color: hover.hovered ? Theme.hoverOverlaySoft : "transparent"
        border.color: Theme.primary
        border.width: button.activeFocus ? 1.5 : 0
    }

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 2

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 52 * Rpx.unit
            height: 52 * Rpx.unit
            sourceSize.width: 96
            sourceSize.height: 96
            source: button.selected ? button.tab.activeIcon : button.tab.icon

            UnreadBadge {
                objectName: "tabBadge"
                text: button.badgeText
                x: parent.width - width / 2
                y: -height / 3
            }
        }

        Text {
            width: parent.width - 4
            anchors.horizontalCenter: parent.horizontalCenter
            text: button.tab.label
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 11
            color: button.tint
        }
    }

    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        onTapped: button.chosen()
    }
}
