import QtQuick
import Vantorell.Ui

// The bar of the link pages: a back button and the centred title.
Rectangle {
    id: bar

    required property string title
    required property real unit

    signal back()

    height: Rpx.statusBarHeight + 100 * unit
    color: Theme.navBarBackground

    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: Theme.navBarBorderWidth
        color: Theme.navBarBorder
    }

    Item {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 100 * bar.unit

        Item {
            id: backButton

            objectName: "linkBack"
            width: 56
            height: parent.height

            KitIcon {
                anchors.centerIn: parent
                name: "back"
                size: 18
                color: Theme.navBarForeground
            }
            TapHandler { onTapped: bar.back() }
        }

        Text {
            anchors.centerIn: parent
            width: parent.width - 2 * backButton.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: bar.title
            font.pixelSize: Theme.navBarTitleSize
            font.weight: Theme.navBarTitleWeight
            color: Theme.navBarTitleColor
        }
    }
}
