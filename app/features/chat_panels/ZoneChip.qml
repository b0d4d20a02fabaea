import QtQuick
import Vantorell.Ui

// A release zone's chip on the recording overlay; highlighted while the pointer is in it.
Rectangle {
    id: chip

    property string label
    property string iconPath
    property bool active: false
    property bool compact: false

    implicitWidth: row.implicitWidth + (compact ? 20 : 32)
    implicitHeight: compact ? 30 : 44
    radius: height / 2
    color: active ? Theme.surface : Theme.inverseMuted

    Row {
        id: row

        anchors.centerIn: parent
        spacing: 6

        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            path: chip.iconPath
            size: chip.compact ? 14 : 18
            color: chip.active ? Theme.text : Theme.textInverse
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            textFormat: Text.PlainText
            color: chip.active ? Theme.text : Theme.textInverse
            font.pixelSize: chip.compact ? Theme.fontSizeCaption : Theme.fontSizeSubhead
        }
    }
}
