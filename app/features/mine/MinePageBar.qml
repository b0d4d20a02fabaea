import QtQuick
import Vantorell.Ui

// The bar of the me tab's pages: a back button, the centred title and an optional text
// action at the right.
Rectangle {
    id: bar

    property string title
    property string actionText
    property color background: Theme.navBarBackground
    // Light back button and title, for a dark background.
    property bool inverse: false
    property bool bottomBorder: true

    readonly property real u: Rpx.unit

    signal back()
    signal action()

    width: parent ? parent.width : 0
    height: Rpx.statusBarHeight + 100 * u
    color: bar.background

    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        visible: bar.bottomBorder
        height: Theme.navBarBorderWidth
        color: Theme.navBarBorder
    }

    Item {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 100 * bar.u

        Item {
            id: backButton

            objectName: "mineBack"
            width: 56
            height: parent.height

            KitIcon {
                anchors.centerIn: parent
                name: "back"
                size: 18
                color: bar.inverse ? Theme.textInverse : Theme.navBarForeground
            }
            TapHandler { onTapped: bar.back() }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }

        Text {
            anchors.centerIn: parent
            width: parent.width - 2 * Math.max(backButton.width, actionLabel.width + 24)
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: bar.title
            font.pixelSize: Theme.navBarTitleSize
            font.weight: Theme.navBarTitleWeight
            color: bar.inverse ? Theme.textInverse : Theme.navBarTitleColor
        }

        Text {
            id: actionLabel

            objectName: "mineBarAction"
            visible: bar.actionText.length > 0
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: bar.actionText
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSizeBody
            color: Theme.textButton

            TapHandler { onTapped: bar.action() }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }
}
