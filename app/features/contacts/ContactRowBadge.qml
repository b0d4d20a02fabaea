import QtQuick
import Vantorell.Ui
import Vantorell.Contacts

// The count of pending friend requests on the new-friends row.
Rectangle {
    id: pill

    required property ContactRowFrame row

    objectName: "pendingBadge"
    height: 36 * row.unit
    width: Math.max(36 * row.unit, badgeText.implicitWidth + 16 * row.unit)
    radius: height / 2
    color: Theme.danger

    Text {
        id: badgeText

        anchors.centerIn: parent
        text: pill.row.badge
        textFormat: Text.PlainText
        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeCaption, pill.row.unit, DesktopFlags.features)
        color: Theme.textInverse
    }
}
