import QtQuick
import Vantorell.Ui

// A check box with its label. A tap asks for the opposite value through `toggled`; the box
// shows `value` as its owner sets it and never changes it itself.
HoverHighlight {
    id: check

    property string label
    property bool value: false

    signal toggled(bool value)

    readonly property real unit: Rpx.unit

    radius: Theme.rpxRadiusSmall * unit

    Item {
        implicitWidth: row.implicitWidth + 16 * check.unit
        implicitHeight: row.implicitHeight + 12 * check.unit
        width: implicitWidth
        height: implicitHeight

        Row {
            id: row

            anchors.centerIn: parent
            spacing: 14 * check.unit

            Rectangle {
                objectName: "authCheckSquare"
                anchors.verticalCenter: parent.verticalCenter
                width: 32 * check.unit
                height: 32 * check.unit
                radius: Theme.rpxRadiusSmall * check.unit
                color: check.value ? Theme.positive : Theme.surface
                border.width: check.value ? 0 : 1.5
                border.color: Theme.controlBorder

                Behavior on color { ColorAnimation { duration: 150 } }

                KitIcon {
                    anchors.centerIn: parent
                    visible: check.value
                    name: "check"
                    size: 26 * check.unit
                    lineWidth: 3
                    color: Theme.textInverse
                }
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: check.label
                textFormat: Text.PlainText
                color: Theme.authTextSecondary
                font.pixelSize: Theme.rpxFontSizeSmall * check.unit
            }
        }

        MouseArea {
            objectName: "authCheckArea"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: check.toggled(!check.value)
        }
    }
}
