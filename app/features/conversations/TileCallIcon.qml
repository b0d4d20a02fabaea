import QtQuick
import Vantorell.Conversations

// The icon before a row's live group-call label.
Image {
    // The row it belongs to: its loader's parent, which makes it while the row is made.
    readonly property ConversationRow row: parent ? parent.parent as ConversationRow : null

    width: 26 * row.unit
    height: width
    sourceSize.width: width
    sourceSize.height: height
    source: "assets/call.svg"
}
