import QtQuick
import Vantorell.Ui

// A text link in the accent green; a tap anywhere on its padded box runs it.
HoverHighlight {
    id: link

    property string label

    signal clicked()

    readonly property real unit: Rpx.unit

    radius: Theme.rpxRadiusSmall * unit

    Item {
        implicitWidth: text.implicitWidth + 24 * link.unit
        implicitHeight: text.implicitHeight + 16 * link.unit
        width: implicitWidth
        height: implicitHeight

        Text {
            id: text

            anchors.centerIn: parent
            text: link.label
            textFormat: Text.PlainText
            color: Theme.positive
            font.pixelSize: Theme.rpxFontSizeFootnote * link.unit
            font.weight: Font.Medium
        }

        MouseArea {
            objectName: "authTextLinkArea"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: link.clicked()
        }
    }
}
