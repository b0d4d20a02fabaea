import QtQuick
import Vantorell.Conversations

// The icon before a row's live group-call label.
Image {
    required property ConversationRow row

    width: 26 * row.unit
    height: width
    sourceSize.width: width
    sourceSize.height: height
    source: "assets/call.svg"
}
