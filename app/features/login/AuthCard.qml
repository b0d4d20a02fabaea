import QtQuick
import Vantorell.Ui

// A white rounded card with a soft shadow, 40 units in from both sides; its children are
// laid out top to bottom at the card's inner width.
Item {
    id: card

    default property alias content: column.data
    readonly property real unit: Rpx.unit
    readonly property real padding: 40 * unit

    width: parent ? parent.width : implicitWidth
    implicitHeight: column.implicitHeight + 2 * padding

    ElevationShadow {
        anchors.fill: surface
        radius: surface.radius
        elevation: 12
        strength: 0.10
    }

    Rectangle {
        id: surface

        objectName: "authCard"
        x: 40 * card.unit
        width: card.width - 80 * card.unit
        height: card.height
        radius: 28 * card.unit
        color: Theme.surface

        Column {
            id: column

            x: card.padding
            y: card.padding
            width: parent.width - 2 * card.padding
        }
    }
}
