import QtQuick
import Vantorell.Ui

// A kind this version cannot show: says so, never nothing. Not tappable.
Rectangle {
    id: bubble

    required property var payload
    required property real unit
    required property bool mine

    width: label.implicitWidth + 36 * unit
    height: label.implicitHeight + 20 * unit
    radius: Theme.rpxRadiusSmall * unit
    color: mine ? Theme.primary : Theme.surface

    Text {
        id: label

        objectName: "unsupportedText"
        anchors.centerIn: parent
        text: bubble.payload.text || ""
        textFormat: Text.PlainText
        color: bubble.mine ? Theme.textInverse : Theme.textTertiary
        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeFootnote, bubble.unit, DesktopFlags.features)
    }
}
