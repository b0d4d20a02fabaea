pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// The time line above a row.
Item {
    id: part

    required property MessageBubble row

    objectName: "rowDivider"
    width: part.row.width
    height: dividerText.implicitHeight + 24 * part.row.unit
    Text {
        id: dividerText

        anchors.centerIn: parent
        text: part.row.message.divider
        textFormat: Text.PlainText
        color: Theme.textSecondary
        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeCaption, part.row.unit, DesktopFlags.features)
    }
}
