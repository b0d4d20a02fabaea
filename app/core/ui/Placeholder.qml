import QtQuick

// A plain page that names what will stand here.
Rectangle {
    property string label
    color: "#EDEDED"
    Text {
        anchors.centerIn: parent
        text: parent.label
        textFormat: Text.PlainText
        color: "#999999"
    }
}
