import QtQuick
import Vantorell.Ui

// A small rounded outline in the tag's colour around its text.
Rectangle {
    id: tag

    property alias text: label.text
    property color tagColor: Theme.warning

    implicitWidth: label.implicitWidth + 16 * Rpx.unit
    implicitHeight: label.implicitHeight + 6 * Rpx.unit
    radius: 6 * Rpx.unit
    color: "transparent"
    border.width: 1
    border.color: tagColor

    Text {
        id: label

        anchors.centerIn: parent
        textFormat: Text.PlainText
        font.pixelSize: Theme.rpxFontSizeTiny * Rpx.unit
        color: tag.tagColor
    }
}
