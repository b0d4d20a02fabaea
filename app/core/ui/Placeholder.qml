import QtQuick

// A plain page that names what will stand here: the label (a route's path) and, below it,
// an optional detail (the page it will be and the values it was given).
Rectangle {
    id: placeholder

    property string label
    property string detail

    color: Theme.surface

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 8

        Text {
            width: parent.width
            text: placeholder.label
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontSizeTitle
            color: Theme.textMuted
        }

        Text {
            width: parent.width
            visible: text.length > 0
            text: placeholder.detail
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontSizeCaption
            color: Theme.textSecondary
        }
    }
}
