pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// The quoted message under a reply.
Rectangle {
    id: part

    required property MessageBubble row

    objectName: "rowQuote"
    width: Math.min(380 * part.row.unit, quoteText.implicitWidth + 24 * part.row.unit)
    height: quoteText.implicitHeight + 12 * part.row.unit
    radius: 6 * part.row.unit
    color: Theme.dividerStrong
    Text {
        id: quoteText

        anchors.centerIn: parent
        width: Math.min(implicitWidth, 356 * part.row.unit)
        text: part.row.message.quote
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        color: Theme.textTertiary
        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSmall, part.row.unit, DesktopFlags.features)
    }
}
