import QtQuick
import Vantorell.Ui

// In place of a picture that cannot be shown: the broken-picture icon over "[label]".
// Compact boxes fill what their parent gives; others are a box of their own.
Rectangle {
    id: box

    property string label: "image"
    property bool compact: true
    property real unit: Rpx.unit

    implicitWidth: compact ? 0 : Math.max(160 * unit, 80)
    implicitHeight: compact ? 0 : 160 * unit
    color: Theme.divider

    Column {
        anchors.centerIn: parent
        // Scaled down to fit when the box is small.
        scale: Math.min(1, box.width / Math.max(1, implicitWidth + 8),
                        box.height / Math.max(1, implicitHeight + 8))
        spacing: 4 * box.unit
        MediaGlyph {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48 * box.unit
            height: width
            kind: MediaGlyph.BrokenImage
            color: Theme.textPlaceholder
        }
        Text {
            objectName: "brokenLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "[" + box.label + "]"
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.pixelSize: Math.max(1, Theme.rpxFontSizeTiny * box.unit)
        }
    }
}
