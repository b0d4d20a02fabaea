pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.Login
import Vantorell.Mine

// The QR code page: the signed-in user's code or a group's, and the save action that puts
// its picture into the downloads folder.
Rectangle {
    id: page

    required property QrCodeController controller
    // The route's argument; the controller holds the same.
    property string groupId

    readonly property real u: Rpx.unit

    objectName: "qrcodePage"
    color: Theme.pageBackground

    Component.onCompleted: page.controller.start()

    // A plain text action of the action row.
    component ActionText: Text {
        id: action

        signal activated()

        textFormat: Text.PlainText
        font.pixelSize: Theme.rpxFontSizeSubhead * page.u
        color: enabled ? Theme.positivePressed : Theme.textHint
        TapHandler { onTapped: action.activated() }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    MinePageBar {
        id: bar

        title: I18n.t(page.controller.group ? "user.groupQrcode" : "user.qrcode")
        background: Theme.surface
        bottomBorder: false
        onBack: page.controller.back()
    }

    Item {
        id: body

        objectName: "qrcodeScreen"
        anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }

        CircularSpinner {
            anchors.centerIn: parent
            width: 48
            height: 48
            visible: page.controller.loading
        }

        Text {
            objectName: "qrcodeEmpty"
            anchors.centerIn: parent
            width: parent.width - 60 * page.u
            visible: !page.controller.loading && page.controller.content.length === 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: I18n.t(page.controller.group ? "common.noData" : "user.qcxdlhzscewm")
            font.pixelSize: Theme.rpxFontSizeBody * page.u
            color: Theme.textSecondary
        }

        Item {
            id: codeView

            anchors.fill: parent
            visible: !page.controller.loading && page.controller.content.length > 0

            Rectangle {
                id: block

                objectName: "qrcodeBlock"
                // The design's units, shrunk where the page is narrower than the block and
                // its margins (a desktop pane is laid out for 500 but can be 340 wide).
                readonly property real unit: page.u * Math.min(1,
                    (codeView.width - 2 * 40 * page.u) / ((504 + 2 * 30) * page.u))
                anchors.horizontalCenter: parent.horizontalCenter
                y: Math.max(0, Math.min(276 * page.u,
                    actionRow.y - 40 * page.u - height))
                width: 504 * block.unit + 2 * 30 * block.unit
                height: blockColumn.height + 2 * 30 * block.unit
                radius: Theme.rpxRadiusLarge * block.unit
                color: Theme.surface

                Column {
                    id: blockColumn

                    x: 30 * block.unit
                    y: 30 * block.unit
                    width: 504 * block.unit
                    spacing: 30 * block.unit

                    Row {
                        width: parent.width
                        spacing: 21 * block.unit

                        ContactAvatar {
                            id: avatar

                            avatarUrl: page.controller.avatar
                            sizeRpx: 116
                            cornerRpx: 12
                        }
                        Text {
                            objectName: "qrcodeName"
                            anchors.verticalCenter: avatar.verticalCenter
                            width: parent.width - avatar.width - parent.spacing
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                            text: page.controller.name
                            font.pixelSize: Theme.rpxFontSizeTitle * block.unit
                            color: Theme.text
                        }
                    }
                    QrCodeItem {
                        objectName: "qrcodeCode"
                        width: parent.width
                        height: parent.width
                        text: page.controller.content
                    }
                    Text {
                        objectName: "qrcodeHint"
                        width: parent.width
                        topPadding: 12 * block.unit
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: page.controller.hint
                        font.pixelSize: Theme.rpxFontSizeSmall * block.unit
                        color: Theme.textSecondary
                    }
                }
            }

            Row {
                id: actionRow

                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 112 * page.u
                spacing: 16 * page.u

                ActionText {
                    objectName: "qrcodeScan"
                    visible: page.controller.canScan
                    text: I18n.t("user.scanNow")
                    onActivated: page.controller.scan()
                }
                Rectangle {
                    objectName: "qrcodeActionBar"
                    visible: page.controller.canScan
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.dividerThickness * 2
                    height: Theme.rpxFontSizeSubhead * page.u
                    color: Theme.textHint
                }
                ActionText {
                    objectName: "qrcodeSave"
                    enabled: !page.controller.saving
                    text: I18n.t("user.savePicture")
                    onActivated: page.controller.save()
                }
            }
        }
    }
}
