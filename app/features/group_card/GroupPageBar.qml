import QtQuick
import Vantorell.Ui

// The top bar of the group pages: back (when there is somewhere to go back to), the title and
// room for actions at the right.
Rectangle {
    id: bar

    property string title
    property bool canGoBack: false
    default property alias actions: actionRow.data

    signal back()

    width: parent ? parent.width : 0
    height: Rpx.statusBarHeight + Rpx.customBarHeight
    color: Theme.pageBackground

    Rectangle {
        objectName: "groupPageBack"
        anchors.left: parent.left
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        radius: Theme.radiusSmall
        visible: bar.canGoBack
        color: backHover.hovered ? Theme.hoverOverlay : "transparent"

        KitIcon {
            anchors.centerIn: parent
            name: "back"
            size: 20
        }

        HoverHandler {
            id: backHover

            cursorShape: Qt.PointingHandCursor
        }

        TapHandler {
            onTapped: bar.back()
        }
    }

    Text {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 2 * (actionRow.width + 50))
        text: bar.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: Theme.fontSizeTitle
        font.weight: Font.DemiBold
        color: Theme.text
    }

    Row {
        id: actionRow

        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 0.5
        color: Theme.border
    }
}
