pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Vantorell.Ui

// The language picker: one row per option with a green check at the current one; a row
// closes the dialog with its code, the only action with "cancel".
ZavixDialogBox {
    id: dialog

    // [{ code, label }, ...]
    required property var options
    required property string currentCode

    actions: [
        ZavixDialogAction { label: I18n.t("common.cancel"); result: "cancel" }
    ]

    Column {
        width: parent ? parent.width : 0

        Repeater {
            model: dialog.options

            delegate: Rectangle {
                id: row

                required property int index
                required property var modelData
                readonly property real u: Rpx.unit

                objectName: "languageOption_" + modelData.code
                width: parent.width
                height: 104 * u
                color: tap.pressed ? Theme.surfacePressed : Theme.surface

                Rectangle {
                    visible: row.index > 0
                    width: parent.width
                    // Half a pixel only where the screen can show it.
                    height: Math.max(Theme.dividerThickness, 1 / Screen.devicePixelRatio)
                    color: Theme.divider
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 40 * row.u
                    width: parent.width - 120 * row.u
                    text: row.modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.rpxFontSizeLarge * row.u
                    color: Theme.text
                }

                KitIcon {
                    objectName: "languageCheck"
                    visible: row.modelData.code === dialog.currentCode
                    anchors.verticalCenter: parent.verticalCenter
                    x: parent.width - 40 * row.u - width
                    name: "check"
                    size: 40 * row.u
                    color: Theme.positive
                }

                // Takes the whole click, so the release never reaches the page under the
                // closing dialog.
                MouseArea {
                    id: tap

                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: dialog.done(row.modelData.code)
                }
            }
        }
    }
}
