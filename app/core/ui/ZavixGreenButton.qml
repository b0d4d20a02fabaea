import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui

// The primary button: green, 88 units high, as wide as its parent makes it. Busy: disabled
// with a white spinner. Without a callback it is disabled.
Button {
    id: button

    // Called on press; a JavaScript function without arguments.
    property var callback: null
    property bool busy: false

    readonly property real unit: Rpx.unit

    enabled: !busy && typeof callback === "function"
    implicitHeight: 88 * unit
    implicitWidth: Math.max(label.implicitWidth + 48 * unit, 88 * unit)
    padding: 0
    hoverEnabled: true

    onClicked: {
        if (!busy && typeof callback === "function")
            callback.call(button)
    }

    background: Rectangle {
        radius: Theme.rpxRadiusLarge * button.unit
        color: button.enabled ? (button.down ? Theme.positivePressed : Theme.positive) : Theme.textSecondary
    }

    contentItem: Item {
        CircularSpinner {
            anchors.centerIn: parent
            visible: button.busy
            width: 34 * button.unit
            height: 34 * button.unit
            color: Theme.textInverse
            strokeWidth: 2
        }

        Text {
            id: label

            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            visible: !button.busy
            text: button.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textInverse
            font.pixelSize: Theme.rpxFontSizeLarge * button.unit
        }
    }

    HoverHandler {
        cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
