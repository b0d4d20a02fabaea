pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.GroupMembers

// The mute sheet: four presets, a custom number of days with its stepper, then lift (only
// while muted), cancel and OK. The working choice lives in `choice`. Closes with "apply",
// "lift" or nothing.
Item {
    id: sheet

    required property NoSpeakSheetState choice

    signal done(var result)

    implicitWidth: 500
    implicitHeight: Math.min(column.implicitHeight, 900 * Rpx.unit)

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column

            width: parent.width

            Repeater {
                model: [
                    { code: 1, key: "common.tenM" },
                    { code: 2, key: "common.oneHour" },
                    { code: 3, key: "common.threeHour" },
                    { code: 4, key: "common.oneDay" }
                ]

                ChoiceRow {
                    required property var modelData

                    objectName: "noSpeakPreset" + modelData.code
                    label: I18n.t(modelData.key)
                    checked: sheet.choice.presetCode === modelData.code
                    onTapped: sheet.choice.pickPreset(modelData.code)
                }
            }

            ChoiceRow {
                objectName: "noSpeakCustom"
                label: I18n.t("group.noSpeakCustom")
                checked: sheet.choice.custom
                onTapped: sheet.choice.pickCustom()
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                height: 100 * Rpx.unit
                spacing: 30 * Rpx.unit

                KitButton {
                    objectName: "noSpeakMinus"
                    kind: "outlined"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "-"
                    font.pixelSize: Theme.rpxFontSizeSubhead * Rpx.unit
                    onClicked: sheet.choice.minus()
                }

                Text {
                    objectName: "noSpeakDays"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 90 * Rpx.unit
                    horizontalAlignment: Text.AlignHCenter
                    text: sheet.choice.days
                    font.pixelSize: Theme.rpxFontSizeLarge * Rpx.unit
                    color: Theme.textBody
                }

                KitButton {
                    objectName: "noSpeakPlus"
                    kind: "outlined"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "+"
                    font.pixelSize: Theme.rpxFontSizeSubhead * Rpx.unit
                    onClicked: sheet.choice.plus()
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: I18n.t("common.day")
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.rpxFontSizeBody * Rpx.unit
                    color: Theme.textSecondary
                }
            }

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.divider
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 20 * Rpx.unit
                bottomPadding: 20 * Rpx.unit
                spacing: 30 * Rpx.unit

                KitButton {
                    objectName: "noSpeakLift"
                    accent: Theme.error
                    visible: sheet.choice.muted
                    font.pixelSize: Theme.rpxFontSizeSubhead * Rpx.unit
                    text: I18n.t("group.cancelNoSpeak")
                    onClicked: sheet.done("lift")
                }

                KitButton {
                    objectName: "noSpeakCancel"
                    accent: Theme.textBody
                    font.pixelSize: Theme.rpxFontSizeSubhead * Rpx.unit
                    text: I18n.t("common.cancel")
                    onClicked: sheet.done(undefined)
                }

                KitButton {
                    objectName: "noSpeakOk"
                    accent: Theme.secondary
                    font.pixelSize: Theme.rpxFontSizeSubhead * Rpx.unit
                    text: I18n.t("common.ok")
                    onClicked: sheet.done("apply")
                }
            }
        }
    }
}
