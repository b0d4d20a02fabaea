import QtQuick
import Vantorell.Ui

// The composer's send button.
Rectangle {
    id: pill

    required property real unit
    signal tapped()

    objectName: "sendButton"
    width: Math.max(110 * unit, sendLabel.implicitWidth + 40 * unit)
    height: 70 * unit
    radius: height / 2
    color: enabled ? Theme.secondary : Theme.controlBorder

    Text {
        id: sendLabel

        anchors.centerIn: parent
        text: I18n.t("chat.send")
        textFormat: Text.PlainText
        color: Theme.textInverse
        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, pill.unit, DesktopFlags.features)
    }
    HoverHandler { cursorShape: pill.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }
    TapHandler {
        enabled: pill.enabled
        onTapped: pill.tapped()
    }
}
