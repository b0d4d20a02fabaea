import QtQuick
import Vantorell.Ui

// The red unread pill over a tab icon's top-right corner; hidden while the text is empty.
Rectangle {
    id: badge

    property string text
    property real pillHeight: 18
    property real textSize: 11

    visible: text.length > 0
    height: pillHeight
    width: Math.max(pillHeight, label.implicitWidth + pillHeight * 0.6)
    radius: pillHeight / 2
    color: Theme.danger

    Text {
        id: label

        anchors.centerIn: parent
        text: badge.text
        textFormat: Text.PlainText
        color: Theme.textInverse
        font.pixelSize: badge.textSize
    }
}
