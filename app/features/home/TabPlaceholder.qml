import QtQuick
import Vantorell.Ui

// A tab whose page is not built yet: a construction sign, the tab's title and the page of
// the earlier client it stands for.
Rectangle {
    id: placeholder

    property string title
    property string legacyPage
    // What the real page will be given in the desktop frame.
    property string selectedId
    property bool desktop: false
    property QtObject controller: null

    color: Theme.pageBackground

    Column {
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 10

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "construction"
            size: 40
            color: Theme.textHint
        }

        Text {
            width: parent.width
            text: placeholder.title + "（待实现）"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontSizeLarge
            color: Theme.textMuted
        }

        Text {
            width: parent.width
            text: "对应老端：" + placeholder.legacyPage
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontSizeCaption
            color: Theme.textSecondary
        }
    }
}
