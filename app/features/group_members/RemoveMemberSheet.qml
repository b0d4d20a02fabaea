import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui

// Removing a member: a warning, the question, the block-list switch (off each time it
// opens) and cancel / OK. Closes with the switch's state, or with nothing.
Item {
    id: sheet

    signal done(var result)

    implicitWidth: 500
    implicitHeight: column.implicitHeight + 80 * Rpx.unit

    Column {
        id: column

        anchors.centerIn: parent
        width: parent.width - 60 * Rpx.unit
        spacing: 30 * Rpx.unit

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 60 * Rpx.unit
            height: width
            radius: width / 2
            color: "transparent"
            border.width: Math.max(2, 5 * Rpx.unit)
            border.color: Theme.warning

            Text {
                anchors.centerIn: parent
                text: "!"
                font.pixelSize: Theme.rpxFontSizeDisplay * Rpx.unit
                font.bold: true
                color: Theme.warning
            }
        }

        Text {
            width: parent.width
            text: I18n.t("group.removeUserTips")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Theme.rpxFontSizeBody * Rpx.unit
            color: Theme.textBody
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 16 * Rpx.unit

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.t("common.joinBlackList")
                textFormat: Text.PlainText
                font.pixelSize: Theme.rpxFontSizeFootnote * Rpx.unit
                color: Theme.textMuted
            }

            Switch {
                id: blockSwitch

                objectName: "removeBlockSwitch"
                anchors.verticalCenter: parent.verticalCenter
                checked: false
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 40 * Rpx.unit

            KitButton {
                objectName: "removeCancel"
                accent: Theme.textBody
                font.pixelSize: Theme.rpxFontSizeSubhead * Rpx.unit
                text: I18n.t("common.cancel")
                onClicked: sheet.done(undefined)
            }

            KitButton {
                objectName: "removeOk"
                accent: Theme.secondary
                font.pixelSize: Theme.rpxFontSizeSubhead * Rpx.unit
                text: I18n.t("common.ok")
                onClicked: sheet.done(blockSwitch.checked)
            }
        }
    }
}
