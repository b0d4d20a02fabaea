import QtQuick
import Vantorell.Ui

// The empty state of a people page: a person sign and a caption.
Column {
    id: empty

    property string caption

    spacing: 16 * Rpx.unit

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 160 * Rpx.unit
        height: width
        radius: width / 2
        color: "#E4E4E4"

        KitIcon {
            anchors.centerIn: parent
            name: "person"
            size: parent.width * 0.5
            color: "#FFFFFF"
        }
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, empty.parent ? empty.parent.width - 40 : implicitWidth)
        text: empty.caption
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 26 * Rpx.unit
        color: "#999999"
    }
}
