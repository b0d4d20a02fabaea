pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.GroupCard

// The group management sheet: four switches and who may speak, on the card's copy of the
// settings. Save closes it with true; cancel closes it with nothing.
Item {
    id: sheet

    required property GroupCardController controller

    signal done(var result)

    implicitWidth: 640
    implicitHeight: column.implicitHeight

    Column {
        id: column

        width: parent.width

        // The header: cancel, the title, save.
        Item {
            width: parent.width
            height: 100 * Rpx.unit

            KitButton {
                objectName: "groupSettingsCancel"
                accent: Theme.textBody
                anchors.left: parent.left
                anchors.leftMargin: 10 * Rpx.unit
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.t("user.cancel")
                onClicked: sheet.done(undefined)
            }

            Text {
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 360 * Rpx.unit)
                text: I18n.t("group.management")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.rpxFontSizeSubhead * Rpx.unit
                font.weight: Font.DemiBold
                color: Theme.text
            }

            KitButton {
                objectName: "groupSettingsSave"
                accent: Theme.accentBright
                anchors.right: parent.right
                anchors.rightMargin: 10 * Rpx.unit
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.t("common.save")
                onClicked: sheet.done(true)
            }
        }

        Repeater {
            model: sheet.controller.switches

            delegate: Item {
                id: switchRow

                required property var modelData

                width: parent ? parent.width : 0
                height: Math.max(120 * Rpx.unit, texts.implicitHeight + 32 * Rpx.unit)

                Column {
                    id: texts

                    anchors.left: parent.left
                    anchors.leftMargin: 30 * Rpx.unit
                    anchors.right: toggle.left
                    anchors.rightMargin: 20 * Rpx.unit
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6 * Rpx.unit

                    Text {
                        width: parent.width
                        text: I18n.t(switchRow.modelData.titleKey)
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.rpxFontSizeBody * Rpx.unit
                        color: Theme.textBody
                    }

                    Text {
                        width: parent.width
                        text: I18n.t(switchRow.modelData.subtitleKey)
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.rpxFontSizeCaption * Rpx.unit
                        color: Theme.textSecondary
                    }
                }

                Switch {
                    id: toggle

                    objectName: "groupSetting_" + switchRow.modelData.key
                    anchors.right: parent.right
                    anchors.rightMargin: 20 * Rpx.unit
                    anchors.verticalCenter: parent.verticalCenter
                    checked: sheet.controller.draftSwitches[switchRow.modelData.key] === true
                    onToggled: sheet.controller.setDraftSwitch(switchRow.modelData.key, checked)
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.divider
        }

        Text {
            leftPadding: 30 * Rpx.unit
            topPadding: 20 * Rpx.unit
            bottomPadding: 10 * Rpx.unit
            width: parent.width
            text: I18n.t("group.noSpeak")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.rpxFontSizeFootnote * Rpx.unit
            color: Theme.textSecondary
        }

        Repeater {
            model: sheet.controller.speakOptions

            delegate: RadioButton {
                id: option

                required property var modelData

                objectName: "groupSpeak_" + option.modelData.value
                x: 20 * Rpx.unit
                width: (parent ? parent.width : 0) - 40 * Rpx.unit
                text: I18n.t(option.modelData.labelKey)
                font.pixelSize: Theme.rpxFontSizeBody * Rpx.unit
                palette.highlight: Theme.secondary
                palette.text: Theme.secondary
                checked: sheet.controller.draftNoSpeak === option.modelData.value
                onToggled: sheet.controller.setDraftNoSpeak(option.modelData.value)
            }
        }

        Item {
            width: parent.width
            height: 20 * Rpx.unit
        }
    }
}
