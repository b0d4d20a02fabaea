pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// The owner or manager tag beside a sender's name.
Rectangle {
    id: part

    required property MessageBubble row

    objectName: "roleTag"
    width: tagText.implicitWidth + 12 * part.row.unit
    height: tagText.implicitHeight + 4 * part.row.unit
    radius: 4 * part.row.unit
    color: part.row.message.roleTag === 1 ? Theme.attention : Theme.primary
    Text {
        id: tagText

        anchors.centerIn: parent
        text: part.row.message.roleTag === 1 ? I18n.t("group.owner") : I18n.t("group.manage")
        textFormat: Text.PlainText
        color: Theme.textInverse
        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeTiny, part.row.unit, DesktopFlags.features)
    }
}
