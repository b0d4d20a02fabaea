pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui

// The bar of a group whose call is live or which the user is in: how many take part, and
// join or return. Takes no space otherwise. The page makes it the first time it shows: its
// phone sign would cost a fallback font at every chat's opening.
Rectangle {
    id: bar

    required property real unit
    property bool shown: false
    property string label: ""
    property string action: ""

    signal tapped()

    objectName: "group-call-bar"
    visible: shown
    height: shown ? barRow.height + 40 * unit : 0
    color: tap.pressed ? Theme.surfacePressed : Theme.surface

    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 0.5
        color: Theme.divider
    }

    Row {
        id: barRow

        x: 30 * bar.unit
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 60 * bar.unit
        spacing: 0

        Text {
            id: phone

            anchors.verticalCenter: parent.verticalCenter
            text: "\u260E"
            color: Theme.primary
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeHeadline, bar.unit, DesktopFlags.features)
        }
        Item { width: 16 * bar.unit; height: 1 }
        Text {
            objectName: "groupCallLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: barRow.width - phone.width - pill.width - 28 * bar.unit
            text: bar.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textBody
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, bar.unit, DesktopFlags.features)
        }
        Item { width: 12 * bar.unit; height: 1 }
        Rectangle {
            id: pill

            anchors.verticalCenter: parent.verticalCenter
            width: actionText.implicitWidth + 48 * bar.unit
            height: actionText.implicitHeight + 20 * bar.unit
            radius: 26 * bar.unit
            color: Theme.primary
            Text {
                id: actionText

                objectName: "groupCallAction"
                anchors.centerIn: parent
                text: bar.action
                textFormat: Text.PlainText
                color: Theme.textInverse
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeFootnote, bar.unit, DesktopFlags.features)
            }
        }
    }

    TapHandler {
        id: tap

        onTapped: bar.tapped()
    }
}
