import QtQuick
import Vantorell.Ui

// A row's count of unread messages.
Rectangle {
    id: pill

    // Set by the row.
    property real unit: 1
    property alias text: count.text

    objectName: "tileCount"
    height: 36 * unit
    width: Math.max(height, count.implicitWidth + 16 * unit)
    radius: 18 * unit
    color: Theme.danger

    Text {
        id: count

        anchors.centerIn: parent
        textFormat: Text.PlainText
        color: Theme.textInverse
        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSmall, pill.unit, DesktopFlags.features)
    }
}
