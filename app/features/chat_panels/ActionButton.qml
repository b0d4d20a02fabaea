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
    radius: 6
    opacity: enabled ? 1 : 0.5
    color: danger ? (hover.hovered ? "#E04848" : "#FA5151") : (hover.hovered ? "#F2F2F2" : "#FFFFFF")
    border.color: danger ? "transparent" : "#C8C8C8"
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
        color: button.danger ? "#FFFFFF" : "#1A1A1A"
        font.pixelSize: 15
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
