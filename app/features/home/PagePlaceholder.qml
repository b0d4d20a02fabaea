import QtQuick
import Vantorell.Ui

// A page of the frame that is not built yet (the chat page, the contact detail): names the
// slot and what it would show.
Rectangle {
    id: placeholder

    property string slot
    property string conversationId
    property string userId
    property bool embedded: false

    color: Theme.surfaceMuted

    Column {
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 8

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: placeholder.slot === "chat" ? "chat" : "person"
            size: 40
            color: Theme.textHint
        }

        Text {
            width: parent.width
            text: placeholder.slot + "（待实现）"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Theme.fontSizeLarge
            color: Theme.textMuted
        }

        Text {
            width: parent.width
            text: placeholder.conversationId || placeholder.userId
            visible: text.length > 0
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            font.pixelSize: Theme.fontSizeCaption
            color: Theme.textSecondary
        }
    }
}
