import QtQuick
import Vantorell.Ui

// A thin divider between the rows of a card, indented at the left.
Item {
    width: parent ? parent.width : 0
    height: 1

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 30 * Rpx.unit
        color: Theme.dividerStrong
    }
}
