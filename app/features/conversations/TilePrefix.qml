import QtQuick
import Vantorell.Ui
import Vantorell.Conversations

// The red draft or mention prefix on a row's second line.
Text {
    required property ConversationRow row
    // The width of the line it starts.
    property real lineWidth: 0

    objectName: "tilePrefix"
    // A long translated prefix leaves room for what follows it.
    width: Math.min(implicitWidth, lineWidth * 0.6)
    elide: Text.ElideRight
    text: row.prefix
    textFormat: Text.PlainText
    color: Theme.danger
    font.pixelSize: 25 * row.unit
}
