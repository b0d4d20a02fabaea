import QtQuick

// The icon before a row's live group-call label.
Image {
    // Set by the row.
    property real unit: 1

    width: 26 * unit
    height: width
    sourceSize.width: width
    sourceSize.height: height
    source: "assets/call.svg"
}
