pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// The quoted message under a reply.
Rectangle {
    id: part

    required property MessageBubble row

    objectName: "rowQuote"
    width: Math.min(380 * part.row.u, quoteText.implicitWidth + 24 * part.row.u)
    height: quoteText.implicitHeight + 12 * part.row.u
    radius: 6 * part.row.u
    color: Theme.dividerStrong
    Text {
        id: quoteText

        anchors.centerIn: parent
        width: Math.min(implicitWidth, 356 * part.row.u)
        text: part.row.quote
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        color: Theme.textTertiary
        font.pixelSize: Theme.rpxFontSizeSmall * part.row.u
    }
}
