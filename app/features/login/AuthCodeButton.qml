import QtQuick
import Vantorell.Ui

// The send-code pill inside a field: faint green with a green label. No timer and no
// disabled state: the page decides what a tap does.
HoverHighlight {
    id: code

    property string label

    signal clicked()

    readonly property real unit: Rpx.unit

    radius: height / 2

    Rectangle {
        objectName: "authCodeButton"
        width: text.implicitWidth + 36 * code.unit
        height: text.implicitHeight + 18 * code.unit
        radius: height / 2
        color: Theme.positiveTint

        Text {
            id: text

            anchors.centerIn: parent
            text: code.label
            textFormat: Text.PlainText
            color: Theme.positive
            font.pixelSize: Theme.rpxFontSizeSmall * code.unit
            font.weight: Font.DemiBold
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: code.clicked()
        }
    }
}
