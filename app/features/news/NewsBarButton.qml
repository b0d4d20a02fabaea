import QtQuick
import Vantorell.Ui

// A round icon button of the news title bar.
Rectangle {
    id: button

    property string icon
    property string tooltip

    signal clicked()

    width: 36
    height: 36
    radius: Theme.radiusSmall
    color: hover.hovered ? Theme.hoverOverlay : "transparent"

    KitIcon {
        anchors.centerIn: parent
        name: button.icon
        size: 20
    }

    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        onTapped: button.clicked()
    }

    HoverTip {
        target: button
        text: button.tooltip
        shown: hover.hovered && button.tooltip !== ""
    }
}
