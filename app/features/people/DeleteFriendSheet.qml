import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui

// The delete question: a warning, the text, the block-list switch (off each time it opens)
// and cancel / OK. Closes with true and the switch, or with nothing.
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

        PeopleGlyph {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "warning"
            size: 60 * Rpx.unit
            color: Theme.warning
        }

        Text {
            width: parent.width
            text: I18n.t("friend.comfirmDel")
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
                id: blackSwitch

                objectName: "deleteBlacklistSwitch"
                anchors.verticalCenter: parent.verticalCenter
                checked: false
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 40 * Rpx.unit

            KitButton {
                objectName: "deleteCancel"
                accent: Theme.textBody
                font.pixelSize: Theme.rpxFontSizeSubhead * Rpx.unit
                text: I18n.t("common.cancel")
                onClicked: sheet.done(undefined)
            }

            KitButton {
                objectName: "deleteOk"
                accent: Theme.secondary
                font.pixelSize: Theme.rpxFontSizeSubhead * Rpx.unit
                text: I18n.t("common.ok")
                onClicked: sheet.done({ confirmed: true, blacklist: blackSwitch.checked })
            }
        }
    }
}
