import QtQuick
import Vantorell.Conversations

// A row's badge while muted with nothing unread.
Image {
    // The row it belongs to: its loader's parent, which makes it while the row is made.
    readonly property ConversationRow row: parent ? parent.parent as ConversationRow : null

    objectName: "tileMuted"
    width: 30 * row.unit
    height: width
    sourceSize.width: width
    sourceSize.height: height
    source: "assets/bell-off.svg"
}
