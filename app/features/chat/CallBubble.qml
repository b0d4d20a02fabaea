import QtQuick
import Vantorell.Ui

// A call record: the camera or telephone and the record's text, in the text bubble's colours.
Rectangle {
    id: bubble

    required property var payload
    required property real unit
    required property bool mine

    signal tapped()

    width: row.implicitWidth + 48 * unit
    height: 88 * unit
    radius: Theme.rpxRadiusXLarge * unit
    color: mine ? Theme.bubbleMine : Theme.bubbleTheirs

    Row {
        id: row

        anchors.centerIn: parent
        spacing: 12 * bubble.unit
        layoutDirection: bubble.mine ? Qt.RightToLeft : Qt.LeftToRight
        MediaGlyph {
            objectName: "callIcon"
            anchors.verticalCenter: parent.verticalCenter
            width: 34 * bubble.unit
            height: width
            kind: bubble.payload.video ? MediaGlyph.VideoCamera : MediaGlyph.Telephone
            color: Theme.text
        }
        Text {
            objectName: "callText"
            anchors.verticalCenter: parent.verticalCenter
            text: bubble.payload.text || ""
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeFootnote, bubble.unit, DesktopFlags.features)
        }
    }
    TapHandler { onTapped: bubble.tapped() }
}
