pragma ComponentBehavior: Bound
import QtQuick

// A soft shadow under a rounded box, drawn as a few widening translucent outlines (no
// graphical effects needed). Place it below the box, filling the same rectangle.
Item {
    id: shadow

    property real radius: 0
    // Roughly the material elevation: how far the shadow spreads and how far it drops.
    property real elevation: 6
    property color color: Theme.shadow
    property real strength: 0.16

    // Fewer outlines draw faster (a software-rendered list of many covers) and look harder.
    property int steps: 6

    Repeater {
        model: shadow.steps

        Rectangle {
            id: ring

            required property int index
            readonly property real spread: shadow.elevation * (ring.index + 1) / shadow.steps

            x: -spread
            y: -spread + shadow.elevation * 0.35
            width: shadow.width + 2 * spread
            height: shadow.height + 2 * spread
            radius: shadow.radius + spread
            color: Qt.rgba(shadow.color.r, shadow.color.g, shadow.color.b,
                           shadow.strength / shadow.steps * (1 - ring.index / shadow.steps))
        }
    }
}
