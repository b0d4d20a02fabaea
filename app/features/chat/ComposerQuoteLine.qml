pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// The quote being replied to, above the composer's row, with its close mark.
Item {
    id: line

    required property ComposerController composer
    required property real unit

    height: 64 * line.unit
    Rectangle {
        anchors { fill: parent; leftMargin: 20 * line.unit; rightMargin: 20 * line.unit; topMargin: 10 * line.unit }
        radius: Theme.rpxRadiusSmall * line.unit
        color: Theme.dividerStrong
        Text {
            anchors { left: parent.left; leftMargin: 16 * line.unit; right: closeQuote.left; verticalCenter: parent.verticalCenter }
            text: line.composer.quoteText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.textQuote
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSmall, line.unit, DesktopFlags.features)
        }
        KitIcon {
            id: closeQuote

            objectName: "quoteClose"
            anchors { right: parent.right; rightMargin: 12 * line.unit; verticalCenter: parent.verticalCenter }
            size: 30 * line.unit
            name: "close"
            color: Theme.textSecondary
            TapHandler { onTapped: line.composer.clearQuote() }
        }
    }
}
