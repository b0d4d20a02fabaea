import QtQuick
import Vantorell.Ui

// The root of a composer layout (the phone row or the desktop box): where it keeps room for
// the field and the hold-to-talk button, in its own coordinates. The composer owns both and
// only follows that room.
Item {
    property rect fieldPlace
    property rect voicePlace
    // The icon button under the pointer and its layer's corner radius. One faint layer serves
    // all of the layout's buttons, put into the hovered one over its icon, rather than one
    // layer per button.
    property Item hoveredButton: null
    property real hoverRadius: 0

    Rectangle {
        objectName: "hoverLayer"
        parent: hoveredButton
        visible: parent !== null
        anchors.fill: parent
        radius: hoverRadius
        color: Theme.hoverOverlay
    }
}
