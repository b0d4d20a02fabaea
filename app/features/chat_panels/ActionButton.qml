import QtQuick
import Vantorell.Ui

// A button of the sticker page's action bar: outlined, or filled red for a deletion.
Rectangle {
    id: button

    property string text
    property bool danger: false
    signal clicked()

    implicitWidth: Math.max(120, label.implicitWidth + 32)
    implicitHeight: 40
    radius: Theme.radiusMedium
    opacity: enabled ? 1 : 0.5
    color: danger ? (hover.hovered ? Theme.dangerHover : Theme.danger) : (hover.hovered ? Theme.surfacePressed : Theme.surface)
    border.color: danger ? "transparent" : Theme.controlBorder
    border.width: 1
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onSpacePressed: if (enabled) clicked()

    Text {
        id: label

        anchors.centerIn: parent
        text: button.text
        textFormat: Text.PlainText
        color: button.danger ? Theme.textInverse : Theme.text
        font.pixelSize: Theme.fontSizeSubhead
    }
    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        enabled: button.enabled
        onTapped: button.clicked()
    }
}
