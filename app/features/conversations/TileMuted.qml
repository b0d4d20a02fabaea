import QtQuick

// A row's badge while muted with nothing unread.
Image {
    // Set by the row.
    property real unit: 1

    objectName: "tileMuted"
    width: 30 * unit
    height: width
    sourceSize.width: width
    sourceSize.height: height
    source: "assets/bell-off.svg"
}
