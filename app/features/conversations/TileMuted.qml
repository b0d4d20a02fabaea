import QtQuick
import Vantorell.Conversations

// A row's badge while muted with nothing unread.
Image {
    required property ConversationRow row

    objectName: "tileMuted"
    width: 30 * row.unit
    height: width
    sourceSize.width: width
    sourceSize.height: height
    source: "assets/bell-off.svg"
}
