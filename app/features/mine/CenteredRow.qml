import QtQuick
import Vantorell.Ui

// A white row of 96 units with its text centred (switch account, sign out).
MineListItem {
    id: row

    property string text

    tappable: true

    Text {
        parent: row
        anchors.centerIn: parent
        text: row.text
        textFormat: Text.PlainText
        font.pixelSize: row.titleSize
        color: Theme.text
    }
}
