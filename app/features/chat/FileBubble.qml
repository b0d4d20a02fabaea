import QtQuick
import Vantorell.Ui

// A file: the extension badge in its colour, the name and the size.
Rectangle {
    id: bubble

    required property var payload
    required property real unit

    signal tapped()

    width: 420 * unit
    height: Math.max(badge.height, info.implicitHeight) + 40 * unit
    radius: Theme.rpxRadiusMedium * unit
    color: Theme.surface

    Rectangle {
        id: badge

        objectName: "fileBadge"
        x: 20 * bubble.unit
        anchors.verticalCenter: parent.verticalCenter
        width: 64 * bubble.unit
        height: 80 * bubble.unit
        radius: Theme.rpxRadiusSmall * bubble.unit
        color: bubble.payload.badgeColor || Theme.textMuted
        Text {
            objectName: "fileBadgeText"
            anchors.centerIn: parent
            text: bubble.payload.badge || ""
            textFormat: Text.PlainText
            color: Theme.textInverse
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeTiny, bubble.unit, DesktopFlags.features)
            font.weight: Font.DemiBold
        }
    }
    Column {
        id: info

        anchors { left: badge.right; leftMargin: 20 * bubble.unit; right: parent.right
                  rightMargin: 20 * bubble.unit; verticalCenter: parent.verticalCenter }
        spacing: 8 * bubble.unit
        Text {
            width: parent.width
            text: bubble.payload.name || ""
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.text
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, bubble.unit, DesktopFlags.features)
        }
        Text {
            visible: text !== ""
            text: bubble.payload.size || ""
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSmall, bubble.unit, DesktopFlags.features)
        }
    }
    TapHandler { onTapped: bubble.tapped() }
}
