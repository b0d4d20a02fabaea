import QtQuick
import Vantorell.Ui

// A small rounded outline in the tag's colour around its text.
Rectangle {
    id: tag

    property alias text: label.text
    property color tagColor: Theme.warning
    // The desktop type scale and pixel padding instead of the design units.
    property bool desktop: DesktopFlags.features

    implicitWidth: label.implicitWidth + (desktop ? 10 : 16 * Rpx.unit)
    implicitHeight: label.implicitHeight + (desktop ? 4 : 6 * Rpx.unit)
    radius: desktop ? Theme.radiusSmall : 6 * Rpx.unit
    color: "transparent"
    border.width: 1
    border.color: tagColor

    Text {
        id: label

        anchors.centerIn: parent
        textFormat: Text.PlainText
        font.pixelSize: tag.desktop ? Theme.fontSizeCaption : Theme.rpxFontSizeTiny * Rpx.unit
        color: tag.tagColor
    }
}
