import QtQuick
import Vantorell.Ui

// The root of a composer layout (the phone row or the desktop box): where it keeps room for
// the field and the hold-to-talk button, in its own coordinates. The composer owns both and
// only follows that room.
Item {
    id: layout

    // The field's room: it sets its own height. Plain numbers, each bound to what moves it,
    // rather than rects made anew whenever any part changes.
    property real fieldX
    property real fieldY
    property real fieldWidth
    // The hold-to-talk button's room.
    property real voiceX
    property real voiceY
    property real voiceWidth
    property real voiceHeight
    // The icon button under the pointer and its layer's corner radius. One faint layer serves
    // all of the layout's buttons, put into the hovered one over its icon, rather than one
    // layer per button.
    property Item hoveredButton: null
    property real hoverRadius: 0

    Rectangle {
        objectName: "hoverLayer"
        parent: layout.hoveredButton
        visible: parent !== null
        anchors.fill: parent
        radius: layout.hoverRadius
        color: Theme.hoverOverlay
    }
}
