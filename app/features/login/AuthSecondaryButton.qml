import QtQuick
import Vantorell.Ui

// The secondary button: full width, white, 96 units high, round ends, green outline and text.
Rectangle {
    id: button

    property string label

    signal clicked()

    readonly property real unit: Rpx.unit

    objectName: "authSecondaryButton"
    width: parent ? parent.width : implicitWidth
    implicitWidth: text.implicitWidth + 80 * unit
    implicitHeight: 96 * unit
    radius: height / 2
    color: area.pressed ? Theme.positiveTintLight : (area.containsMouse ? Theme.positiveTintLight : Theme.surface)
    border.width: 1.5
    border.color: Theme.positive

    Text {
        id: text

        anchors.centerIn: parent
        text: button.label
        textFormat: Text.PlainText
        color: Theme.positive
        font.pixelSize: Theme.rpxFontSizeSubhead * button.unit
        font.weight: Font.Medium
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
