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
    radius: Theme.rpxRadiusSmall * unit
    color: Theme.cardFill

    MediaGlyph {
        id: pin

        x: 20 * bubble.unit
        anchors.verticalCenter: parent.verticalCenter
        width: 48 * bubble.unit
        height: width
        kind: MediaGlyph.Pin
        color: Theme.textMuted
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
            color: Theme.text
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, bubble.unit, DesktopFlags.features)
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: bubble.payload.address || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textSecondary
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSmall, bubble.unit, DesktopFlags.features)
        }
    }
    TapHandler { onTapped: bubble.tapped() }
}
