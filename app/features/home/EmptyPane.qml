import QtQuick
import Vantorell.Ui

// The right pane with nothing chosen: a grey area with an icon and a prompt.
Rectangle {
    id: pane

    property string icon
    property string text

    objectName: "emptyPane"
    color: Theme.surfaceMuted

    Column {
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 20 * Rpx.unit

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: pane.icon
            size: 90 * Rpx.unit
            color: Theme.textHint
            lineWidth: 1.5
        }

        Text {
            objectName: "emptyPaneText"
            width: parent.width
            text: pane.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, Rpx.unit, DesktopFlags.features)
            color: Theme.textSecondary
        }
    }
}
