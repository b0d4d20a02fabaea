import QtQuick
import Vantorell.Ui

// One reason: its label and, when chosen, the green check at the end.
Rectangle {
    id: row

    required property int index
    required property string label
    required property bool chosen
    property bool divider: false
    property real sidePadding: 30 * Rpx.unit

    signal tapped(int index)

    height: 96 * Rpx.unit
    color: tap.pressed ? Theme.surfacePressed : "transparent"

    Text {
        anchors.left: parent.left
        anchors.leftMargin: row.sidePadding
        anchors.right: check.left
        anchors.rightMargin: 16 * Rpx.unit
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: Theme.rpxFontSizeSubhead * Rpx.unit
        color: Theme.text
    }

    KitIcon {
        id: check

        anchors.right: parent.right
        anchors.rightMargin: row.sidePadding
        anchors.verticalCenter: parent.verticalCenter
        visible: row.chosen
        name: "check"
        size: 36 * Rpx.unit
        color: Theme.positive
    }

    Rectangle {
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.leftMargin: 30 * Rpx.unit
        anchors.right: parent.right
        height: 0.5
        visible: row.divider
        color: Theme.dividerStrong
    }

    TapHandler {
        id: tap

        onTapped: row.tapped(row.index)
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
