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

    color: "#EDEDED"

    Column {
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 10

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "construction"
            size: 40
            color: "#B2B2B2"
        }

        Text {
            width: parent.width
            text: placeholder.title + "（待实现）"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 16
            color: "#666666"
        }

        Text {
            width: parent.width
            text: "对应老端：" + placeholder.legacyPage
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: "#999999"
        }
    }
}
