import QtQuick
import Vantorell.Ui

// The circular mark of a source: its colour with its short label in white.
Rectangle {
    id: avatar

    property string label
    // In layout units.
    property real size: 64

    readonly property real unit: Rpx.unit

    width: size * unit
    height: width
    radius: width / 2

    Text {
        anchors.centerIn: parent
        text: avatar.label
        textFormat: Text.PlainText
        color: Theme.textInverse
        font.weight: Font.DemiBold
        font.pixelSize: Math.max(1, avatar.width * (avatar.label.length > 1 ? 0.375 : 0.47))
        lineHeight: 1
    }
}
