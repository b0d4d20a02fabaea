pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui

// The content of the language sheet: the title, then one row per option with a green check
// at the current one. A tap closes the sheet with the row's code.
Flickable {
    id: sheet

    // [{ code, label }, ...]
    required property var options
    required property string currentCode

    signal done(var result)

    implicitHeight: column.implicitHeight
    contentHeight: column.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollIndicator.vertical: ScrollIndicator {}

    Column {
        id: column

        width: sheet.width
        topPadding: 8
        bottomPadding: 16

        Text {
            width: parent.width
            leftPadding: 20
            rightPadding: 20
            topPadding: 12
            bottomPadding: 12
            text: I18n.t("user.language")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.fontSizeTitle
            font.weight: Font.Medium
        }

        Repeater {
            model: sheet.options

            delegate: MouseArea {
                id: row

                required property int index
                required property var modelData

                objectName: "languageRow_" + modelData.code
                width: column.width
                height: 56
                cursorShape: Qt.PointingHandCursor

                // Pressed only: rows sliding in under a resting pointer would keep a stale
                // hover tint.
                Rectangle {
                    anchors.fill: parent
                    visible: row.pressed
                    color: Theme.pressedOverlay
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 20
                    width: parent.width - 76
                    text: row.modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                    font.pixelSize: Theme.fontSizeLarge
                }

                KitIcon {
                    objectName: "languageCheck"
                    anchors.verticalCenter: parent.verticalCenter
                    x: parent.width - 20 - width
                    visible: row.modelData.code === sheet.currentCode
                    name: "check"
                    size: 24
                    color: Theme.positive
                }

                onClicked: sheet.done(row.modelData.code)
            }
        }
    }
}
