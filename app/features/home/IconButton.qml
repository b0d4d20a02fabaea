import QtQuick
import Vantorell.Ui

// A line icon that acts as a button: hover layer, hand cursor, keyboard focus ring and a
// tooltip after 500 ms when given one.
Item {
    id: button

    property string icon
    property real size: 22
    property color color: Theme.text
    property string tooltip
    // The side the tip shows on (the rail's buttons keep it off their neighbours).
    property string tipPlacement: "above"
    signal clicked()

    implicitWidth: size + 12
    implicitHeight: size + 12
    activeFocusOnTab: true
    Keys.onReturnPressed: clicked()
    Keys.onSpacePressed: clicked()

    Rectangle {
        anchors.fill: parent
        radius: Theme.radiusMedium
        color: hover.hovered ? Theme.hoverOverlay : "transparent"
        border.color: Theme.primary
        border.width: button.activeFocus ? 1.5 : 0
    }

    KitIcon {
        anchors.centerIn: parent
        name: button.icon
        size: button.size
        color: button.color
        lineWidth: 1.6
    }

    // A click hides the tip until the pointer leaves, so it never covers what it opened.
    property bool tipDismissed: false

    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
        onHoveredChanged: if (!hovered) button.tipDismissed = false
    }

    TapHandler {
        onTapped: {
            button.tipDismissed = true
            button.clicked()
        }
    }

    HoverTip {
        target: button
        text: button.tooltip
        placement: button.tipPlacement
        shown: button.tooltip.length > 0 && hover.hovered && !button.tipDismissed
    }
}
