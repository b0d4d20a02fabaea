import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.Tunora

// The frame of the music pages: a bar with the title, a back arrow when there is a page to
// return to, and the page's actions; the body; the mini player at the foot.
Rectangle {
    id: scaffold

    required property TunoraPlayerView player
    property string title
    property bool canGoBack: true
    property real unit: Rpx.unit
    default property alias body: bodyArea.data
    property alias actions: actionRow.data

    signal back()

    color: Theme.surface

    Item {
        id: bar

        width: parent.width
        height: Rpx.statusBarHeight + Rpx.customBarHeight

        ToolButton {

            background: Item {}
            id: backButton

            objectName: "tunoraBack"
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            visible: scaffold.canGoBack
            HoverTip {
                target: backButton
                text: I18n.t("common.back")
                shown: backButton.hovered
            }
            contentItem: KitIcon {
                name: "back"
                size: 20
                color: Theme.text
            }
            onClicked: scaffold.back()
        }

        Text {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 2 * Math.max(actionRow.width, backButton.width) - 24)
            text: scaffold.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font.pixelSize: Theme.rpxFontSizeTitle * scaffold.unit
            font.weight: Font.DemiBold
        }

        Row {
            id: actionRow

            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Item {
        id: bodyArea

        anchors.top: bar.bottom
        anchors.bottom: mini.top
        width: parent.width
        clip: true
    }

    TunoraMiniPlayer {
        id: mini

        anchors.bottom: parent.bottom
        width: parent.width
        height: implicitHeight
        player: scaffold.player
        unit: scaffold.unit
    }
}
