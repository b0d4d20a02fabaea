import QtQuick
import Vantorell.Ui

// A row's badge when marked unread by hand (red) or unread while muted (grey).
Rectangle {
    // Set by the row.
    property real unit: 1
    property bool red: false

    objectName: "tileDot"
    width: (red ? 20 : 16) * unit
    height: width
    radius: width / 2
    color: red ? Theme.danger : Theme.controlBorder
}
