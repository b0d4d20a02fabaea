import QtQuick
import Vantorell.Ui

// A home section's header: an accent bar, the title and an optional "play all".
Item {
    id: header

    property string title
    property string action
    property real unit: Rpx.unit

    signal actionTapped()

    width: parent ? parent.width : 0
    height: 90 * unit

    Rectangle {
        id: accentBar

        anchors.left: parent.left
        anchors.leftMargin: 30 * header.unit
        anchors.verticalCenter: parent.verticalCenter
        width: 8 * header.unit
        height: 34 * header.unit
        radius: width / 2
        color: Theme.musicAccent
    }

    Text {
        anchors.left: accentBar.right
        anchors.leftMargin: 16 * header.unit
        anchors.verticalCenter: parent.verticalCenter
        text: header.title
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: Theme.rpxFontSizeLarge * header.unit
        font.weight: Font.DemiBold
    }

    Row {
        objectName: "tunoraPlayAll"
        anchors.right: parent.right
        anchors.rightMargin: 30 * header.unit
        anchors.verticalCenter: parent.verticalCenter
        visible: header.action !== ""
        spacing: 8 * header.unit

        TunoraIcon {
            anchors.verticalCenter: parent.verticalCenter
            glyph: "playCircle"
            size: 34 * header.unit
            color: Theme.musicAccent
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: header.action
            textFormat: Text.PlainText
            color: Theme.musicAccent
            font.pixelSize: Theme.rpxFontSizeBody * header.unit
        }

        TapHandler {
            onTapped: header.actionTapped()
        }
    }
}
