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

    // Centred while it fits there; a longer title moves left towards the back button before
    // it elides.
    Text {
        readonly property real leftEdge: bar.canGoBack ? 50 : 16
        readonly property real rightEdge: bar.width - actionRow.width - 20

        objectName: "groupPageTitle"
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: Math.max(leftEdge - (bar.width - width) / 2,
                                                 Math.min(0, rightEdge - (bar.width + width) / 2))
        width: Math.max(0, Math.min(implicitWidth, rightEdge - leftEdge))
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
