import QtQuick
import Vantorell.Ui
import Vantorell.Conversations

// The red draft or mention prefix on a row's second line.
Text {
    // The row it belongs to: its loader's parent, which makes it while the row is made.
    readonly property ConversationRow row: parent ? parent.parent as ConversationRow : null

    objectName: "tilePrefix"
    // A long translated prefix leaves room for what follows it.
    width: Math.min(implicitWidth, row.textWidth * 0.6)
    elide: Text.ElideRight
    text: row.prefix
    textFormat: Text.PlainText
    color: Theme.danger
    font.pixelSize: 25 * row.unit
}
