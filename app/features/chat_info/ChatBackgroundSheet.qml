import QtQuick
import Vantorell.Ui
import Vantorell.ChatInfo

// The chat background sheet: choose a picture, and with one stored, its preview and the
// remove button. Closes with "choose" or "remove".
Column {
    id: sheet

    required property ChatInfoController controller

    signal done(var result)

    width: parent ? parent.width : 0

    Item {
        width: parent.width
        height: 90 * Rpx.unit

        Text {
            anchors.centerIn: parent
            text: I18n.t("chat.setBg")
            textFormat: Text.PlainText
            font.pixelSize: Theme.rpxFontSizeSubhead * Rpx.unit
            font.weight: Font.DemiBold
            color: Theme.text
        }
    }

    Rectangle {
        width: parent.width
        height: 0.5
        color: Theme.dividerStrong
    }

    ChatInfoRow {
        objectName: "chooseBackground"
        label: I18n.t("chat.chooseBg")
        divider: false
        onActivated: sheet.done("choose")
    }

    Item {
        width: parent.width
        height: preview.visible ? preview.height + 20 * Rpx.unit : 0

        Rectangle {
            id: preview

            anchors.horizontalCenter: parent.horizontalCenter
            visible: sheet.controller.backgroundPath !== ""
            width: 200 * Rpx.unit
            height: width
            color: Theme.divider
            clip: true

            Image {
                anchors.fill: parent
                source: sheet.controller.backgroundSource
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                visible: status === Image.Ready
            }
        }
    }

    Item {
        width: parent.width
        height: removeButton.visible ? removeButton.height + 40 * Rpx.unit : 20 * Rpx.unit

        Rectangle {
            id: removeButton

            objectName: "removeBackground"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 30 * Rpx.unit
            anchors.verticalCenter: parent.verticalCenter
            visible: sheet.controller.backgroundPath !== ""
            height: 88 * Rpx.unit
            radius: Theme.rpxRadiusSmall * Rpx.unit
            color: Theme.danger

            Text {
                anchors.centerIn: parent
                text: I18n.t("chat.removeBg")
                textFormat: Text.PlainText
                font.pixelSize: Theme.rpxFontSizeSubhead * Rpx.unit
                color: Theme.textInverse
            }

            TapHandler {
                onTapped: sheet.done("remove")
            }
        }
    }
}
