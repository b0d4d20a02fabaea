import QtQuick
import Vantorell.Ui
import Vantorell.Conversations

// A row's count of unread messages.
Rectangle {
    id: pill

    required property ConversationRow row

    objectName: "tileCount"
    height: 36 * row.unit
    width: Math.max(height, count.implicitWidth + 16 * row.unit)
    radius: 18 * row.unit
    color: Theme.danger

    Text {
        id: count

        anchors.centerIn: parent
        text: pill.row.countText
        textFormat: Text.PlainText
        color: Theme.textInverse
        font.pixelSize: Theme.rpxFontSizeSmall * pill.row.unit
    }
}
