import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui

// What a page shows when loading failed: the message and a retry text button, centred.
Item {
    id: root

    property string message
    property string retryLabel

    signal retry()

    readonly property real unit: Rpx.unit

    implicitWidth: column.implicitWidth + 120 * unit
    implicitHeight: column.implicitHeight

    Column {
        id: column

        anchors.centerIn: parent
        width: Math.max(0, root.width - 120 * root.unit)
        spacing: 20 * root.unit

        Text {
            width: parent.width
            text: root.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: "#999999"
            font.pixelSize: 28 * root.unit
        }

        Button {
            id: retryButton

            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            text: root.retryLabel
            font.pixelSize: 28 * root.unit
            leftPadding: 16
            rightPadding: 16
            hoverEnabled: true
            background: Rectangle {
                radius: 4
                color: retryButton.down ? "#1F07C160" : (retryButton.hovered ? "#1407C160" : "transparent")
            }
            contentItem: Text {
                text: retryButton.text
                textFormat: Text.PlainText
                font: retryButton.font
                color: "#07C160"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: root.retry()

            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
}
