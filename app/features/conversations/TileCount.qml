import QtQuick
import Vantorell.Ui
import Vantorell.Conversations

// A row's count of unread messages.
Rectangle {
    id: pill

    // The row it belongs to: its loader's parent, which makes it while the row is made.
    readonly property ConversationRow row: parent ? parent.parent as ConversationRow : null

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
