import QtQuick
import Vantorell.Ui
import Vantorell.Conversations

// A row's badge when marked unread by hand (red) or unread while muted (grey).
Rectangle {
    // The row it belongs to: its loader's parent, which makes it while the row is made.
    readonly property ConversationRow row: parent ? parent.parent as ConversationRow : null

    objectName: "tileDot"
    width: (row.badge === 2 ? 20 : 16) * row.unit
    height: width
    radius: width / 2
    color: row.badge === 2 ? Theme.danger : Theme.controlBorder
}
