import QtQuick
import Vantorell.Ui

// One entry of a group sheet: a row 100 units high with its label centred.
Item {
    id: item

    property string label
    property color color: Theme.textBody

    signal tapped

    width: parent ? parent.width : 0
    height: 100 * Rpx.unit

    HoverHighlight {
        anchors.fill: parent
    }

    Text {
        anchors.centerIn: parent
        width: parent.width - 40 * Rpx.unit
        text: item.label
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        font.pixelSize: Theme.rpxFontSizeSubhead * Rpx.unit
        color: item.color
    }

    MouseArea {
        anchors.fill: parent
        onClicked: item.tapped()
    }
}
