import QtQuick
import Vantorell.Ui

// One of the composer's icon buttons: a 60 × 70 tap target with a 46-unit icon, a faint layer
// over it and the hand cursor while the pointer is over it. Drawn as the kit's hover
// highlight draws, without its sizing by content: the button has a size of its own.
Item {
    id: button

    required property real unit
    property string icon
    signal tapped()

    width: 60 * unit
    height: 70 * unit

    KitIcon {
        anchors.centerIn: parent
        size: 46 * button.unit
        lineWidth: 1.6
        name: button.icon
        color: Theme.textBody
    }
    Rectangle {
        objectName: "hoverLayer"
        anchors.fill: parent
        visible: hover.hovered
        radius: Theme.rpxRadiusSmall * button.unit
        color: Theme.hoverOverlay
    }
    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }
    TapHandler { onTapped: button.tapped() }
}
