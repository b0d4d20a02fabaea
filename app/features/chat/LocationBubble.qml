import QtQuick
import Vantorell.Ui

// A place: the pin, its title and address, across the width the row leaves.
Rectangle {
    id: bubble

    required property var payload
    required property real unit
    required property real maxWidth

    signal tapped()

    width: maxWidth
    height: Math.max(pin.height, info.implicitHeight) + 40 * unit
    radius: 8 * unit
    color: "#EEF2F6"

    MediaGlyph {
        id: pin

        x: 20 * bubble.unit
        anchors.verticalCenter: parent.verticalCenter
        width: 48 * bubble.unit
        height: width
        kind: MediaGlyph.Pin
        color: "#5A6B7D"
    }
    Column {
        id: info

        anchors { left: pin.right; leftMargin: 10 * bubble.unit; right: parent.right
                  rightMargin: 20 * bubble.unit; verticalCenter: parent.verticalCenter }
        spacing: 10 * bubble.unit
        Text {
            width: parent.width
            text: bubble.payload.title || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: "#1A1A1A"
            font.pixelSize: 28 * bubble.unit
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: bubble.payload.address || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#999999"
            font.pixelSize: 24 * bubble.unit
        }
    }
    TapHandler { onTapped: bubble.tapped() }
}
