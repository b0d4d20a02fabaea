import QtQuick

// A kind this version cannot show: says so, never nothing. Not tappable.
Rectangle {
    id: bubble

    required property var payload
    required property real unit
    required property bool mine

    width: label.implicitWidth + 36 * unit
    height: label.implicitHeight + 20 * unit
    radius: 8 * unit
    color: mine ? "#0389FB" : "#FFFFFF"

    Text {
        id: label

        objectName: "unsupportedText"
        anchors.centerIn: parent
        text: bubble.payload.text || ""
        textFormat: Text.PlainText
        color: bubble.mine ? "white" : "#888888"
        font.pixelSize: 26 * bubble.unit
    }
}
