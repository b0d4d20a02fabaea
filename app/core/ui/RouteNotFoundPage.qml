import QtQuick

// The router's error page: the location that matched no route.
Rectangle {
    id: page

    required property string path

    color: Theme.surface

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 12

        Text {
            width: parent.width
            text: "404"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 40
            color: Theme.controlBorder
        }

        Text {
            objectName: "notFoundPath"
            width: parent.width
            text: page.path
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            font.pixelSize: Theme.fontSizeBody
            color: Theme.textSecondary
        }
    }
}
