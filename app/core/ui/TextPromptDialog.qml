import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui

// The text prompt of Dialogs.showTextPrompt: a title and a one-line field. Confirm and Enter
// close with the field's text (trimmed by the caller's side); cancel closes with nothing.
ZavixDialogBox {
    id: dialog

    required property string title
    property string initialText

    function confirm() {
        dialog.done(field.text)
    }

    onOpened: field.forceActiveFocus()

    Item {
        id: promptBox

        readonly property real u: Rpx.unit

        width: parent ? parent.width : 0
        implicitHeight: promptColumn.implicitHeight + 124 * u

        Column {
            id: promptColumn

            x: 56 * parent.u
            y: 62 * parent.u
            width: parent.width - 112 * parent.u
            spacing: 24 * parent.u

            Text {
                width: parent.width
                text: dialog.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.text
                font.pixelSize: Theme.rpxFontSizeDialog * promptBox.u
                lineHeightMode: Text.FixedHeight
                lineHeight: 1.4 * font.pixelSize
            }

            TextField {
                id: field

                objectName: "textPromptField"
                width: parent.width
                text: dialog.initialText
                font.pixelSize: Theme.rpxFontSizeBody * promptBox.u
                color: Theme.text
                selectionColor: Theme.primarySelection
                selectedTextColor: Theme.text
                leftPadding: 0
                rightPadding: 0
                topPadding: 8
                bottomPadding: 8
                background: Rectangle {
                    color: "transparent"

                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: field.activeFocus ? 2 : 1
                        color: field.activeFocus ? Theme.primary : Theme.controlBorder
                    }
                }
                onAccepted: dialog.confirm()
            }
        }
    }

    actions: [
        ZavixDialogAction {
            label: I18n.t("common.cancel")
            tone: ZavixDialogTone.Plain
        },
        ZavixDialogAction {
            label: I18n.t("common.ok")
            tone: ZavixDialogTone.Primary
            tap: dialog.confirm
        }
    ]
}
