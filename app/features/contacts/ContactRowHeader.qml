import QtQuick
import Vantorell.Ui
import Vantorell.Contacts

// A letter header of the contact book.
Rectangle {
    id: header

    required property ContactRow row

    color: Theme.pageBackground

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 30 * header.row.unit
        anchors.verticalCenter: parent.verticalCenter
        text: header.row.title
        textFormat: Text.PlainText
        font.pixelSize: Theme.rpxFontSizeSmall * header.row.unit
        color: Theme.textMuted
    }
}
