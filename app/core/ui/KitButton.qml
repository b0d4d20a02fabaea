import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui

// The kit's button for the desktop type scale: `kind` "text" (a link-like label in the accent
// colour with a hover tint), "outlined" (accent text inside a thin accent border) or "filled"
// (inverse text on the accent), all pill-shaped, 32 high, with an optional kit icon before the
// label. `accent` is the theme's primary unless a screen's own colour is given.
Button {
    id: button

    property string kind: "text"
    property color accent: Theme.primary
    property color accentPressed: Theme.primaryPressed
    property string iconName
    // Outlined and text buttons over a dark picture keep the accent for the border only.
    property color labelColor: kind === "filled" ? Theme.textInverse : accent

    readonly property bool filled: kind === "filled"

    implicitHeight: 32
    implicitWidth: Math.max(64, contentItem.implicitWidth + leftPadding + rightPadding)
    leftPadding: kind === "text" ? 10 : 16
    rightPadding: leftPadding
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: true
    font.pixelSize: Theme.fontSizeBody
    font.weight: filled ? Font.Medium : Font.Normal

    background: Rectangle {
        objectName: "kitButtonBackground"
        radius: height / 2
        color: button.filled ? (!button.enabled ? Theme.primaryDisabled
                                : button.down ? button.accentPressed : button.accent)
               : button.down ? Theme.pressedOverlay
               : button.hovered && button.enabled ? Theme.hoverOverlay : "transparent"
        border.width: button.kind === "outlined" ? 1 : 0
        border.color: button.enabled ? button.accent : Theme.controlBorder
        opacity: button.filled && !button.enabled ? 0.6 : 1
    }

    contentItem: Row {
        spacing: 6

        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.iconName.length > 0
            name: button.iconName
            size: 16
            color: label.color
        }
        Text {
            id: label

            objectName: "kitButtonLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            textFormat: Text.PlainText
            font: button.font
            color: button.enabled ? button.labelColor : Theme.textHint
        }
    }

    HoverHandler {
        cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
