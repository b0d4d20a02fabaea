pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// The sending mark beside the user's own bubble: a spinner while it goes, the failed mark
// (tap to resend) when it did not.
Item {
    id: part

    required property MessageBubble row

    objectName: "statusMark"
    width: 36 * part.row.unit
    height: width
    CircularSpinner {
        objectName: "sendingSpinner"
        anchors.centerIn: parent
        visible: part.row.message.status !== "failed"
        width: 28 * part.row.unit
        height: width
        strokeWidth: 2
    }
    Rectangle {
        objectName: "failedMark"
        anchors.fill: parent
        visible: part.row.message.status === "failed"
        radius: width / 2
        color: "transparent"
        border.color: Theme.error
        border.width: 2
        Text {
            anchors.centerIn: parent
            text: "!"
            color: Theme.error
            font.bold: true
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSmall, part.row.unit, DesktopFlags.features)
        }
        TapHandler { onTapped: part.row.resendRequested() }
    }
}
