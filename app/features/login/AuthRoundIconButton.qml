import QtQuick
import Vantorell.Ui

// A round white button with an icon (the sign-in pages' back button).
Rectangle {
    id: button

    property string icon: "back"
    signal clicked()

    readonly property real unit: Rpx.unit

    width: 72 * unit
    height: 72 * unit
    radius: width / 2
    color: area.pressed ? Theme.surfacePressed : Theme.surface
    border.color: Theme.divider
    border.width: 1

    KitIcon {
        anchors.centerIn: parent
        name: button.icon
        size: 36 * button.unit
        color: Theme.text
    }

    MouseArea {
        id: area

        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
