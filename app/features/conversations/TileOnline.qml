import QtQuick
import Vantorell.Ui

// The online dot over the corner of a row's picture.
Rectangle {
    // Set by the row.
    property real unit: 1

    objectName: "onlineDot"
    width: 20 * unit
    height: width
    radius: width / 2
    color: Theme.positive
    border.width: 1.5
    border.color: Theme.surface
}
