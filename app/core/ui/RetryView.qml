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
            color: Theme.textSecondary
            font.pixelSize: Theme.rpxFontSizeBody * root.unit
        }

        Button {
            id: retryButton

            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            text: root.retryLabel
            font.pixelSize: Theme.rpxFontSizeBody * root.unit
            leftPadding: 16
            rightPadding: 16
            hoverEnabled: true
            background: Rectangle {
                radius: Theme.radiusSmall
                color: retryButton.down ? Theme.positivePressedOverlay : (retryButton.hovered ? Theme.positiveHover : "transparent")
            }
            contentItem: Text {
                text: retryButton.text
                textFormat: Text.PlainText
                font: retryButton.font
                color: Theme.positive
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
