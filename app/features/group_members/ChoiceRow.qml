import QtQuick
import Vantorell.Ui

// A row of the mute sheet: its label and a green check mark while it is the choice.
Item {
    id: row

    property string label
    property bool checked: false

    signal tapped

    width: parent ? parent.width : 0
    height: 100 * Rpx.unit

    Row {
        anchors.centerIn: parent
        spacing: 12 * Rpx.unit

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            textFormat: Text.PlainText
            font.pixelSize: Theme.rpxFontSizeSubhead * Rpx.unit
            color: Theme.textBody
        }

        KitIcon {
            objectName: "checkMark"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.checked
            name: "check"
            size: 32 * Rpx.unit
            color: Theme.secondary
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: row.tapped()
    }
}
