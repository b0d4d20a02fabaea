import QtQuick
import Vantorell.Ui
import Vantorell.Conversations

// The online dot over the corner of a row's picture.
Rectangle {
    // The row it belongs to: its loader's parent, which makes it while the row is made.
    readonly property ConversationRow row: parent ? parent.parent as ConversationRow : null

    objectName: "onlineDot"
    width: 20 * row.unit
    height: width
    radius: width / 2
    color: Theme.positive
    border.width: 1.5
    border.color: Theme.surface
}
