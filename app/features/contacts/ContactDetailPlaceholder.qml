import QtQuick
import Vantorell.Ui

// The pane beside the contact list until the user detail page exists: names the contact.
Rectangle {
    id: pane

    property string userId
    property string title
    property bool embedded: true

    color: "#F5F5F5"

    Column {
        anchors.centerIn: parent
        width: parent.width - 64
        spacing: 12

        ContactAvatar {
            anchors.horizontalCenter: parent.horizontalCenter
            sizePx: 64
            circular: true
            showOnline: false
        }

        Text {
            objectName: "detailTitle"
            width: parent.width
            text: pane.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: "#1A1A1A"
        }

        Text {
            width: parent.width
            text: pane.userId
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            font.pixelSize: 13
            color: "#999999"
        }
    }
}
