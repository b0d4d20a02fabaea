import QtQuick
import QtQuick.Window
import Vantorell.Ui
import Vantorell.Mine

// The me tab: the signed-in user's card (avatar, name, account, verified pill and the QR
// code), then the stickers and settings rows. One layout for every width.
Rectangle {
    id: page

    required property MineController controller

    readonly property real u: Rpx.unit
    // The desktop frame's type scale on the desktop, like the rows below the card.
    readonly property bool desktopType: DesktopFlags.features && Window.width >= 900

    objectName: "minePage"
    color: Theme.pageBackground

    Flickable {
        anchors.fill: parent
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column

            width: parent.width

            Rectangle {
                objectName: "mineProfileCard"
                width: parent.width
                height: Rpx.statusBarHeight + 125 * page.u + 120 * page.u
                color: cardTap.pressed ? Theme.surfacePressed : Theme.surface

                TapHandler {
                    id: cardTap

                    onTapped: page.controller.openProfile()
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }

                ContactAvatar {
                    id: avatar

                    objectName: "mineAvatar"
                    x: 40 * page.u
                    y: Rpx.statusBarHeight + 60 * page.u
                    avatarUrl: page.controller.avatar
                    sizeRpx: 125
                    circular: page.controller.circleAvatar
                    cornerRpx: 16
                }

                Column {
                    anchors.left: avatar.right
                    anchors.leftMargin: 30 * page.u
                    anchors.right: qrButton.left
                    anchors.rightMargin: 20 * page.u
                    anchors.verticalCenter: avatar.verticalCenter
                    spacing: 10 * page.u

                    Text {
                        objectName: "mineName"
                        width: parent.width
                        text: page.controller.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: page.desktopType ? Theme.fontSizeHeadline
                                                        : Theme.rpxFontSizeHeadline * page.u
                        font.weight: Font.DemiBold
                        color: Theme.text
                    }

                    Row {
                        width: parent.width
                        spacing: 6 * page.u

                        Text {
                            objectName: "mineAccount"
                            width: Math.min(implicitWidth, parent.width - 40 * page.u)
                            text: page.controller.account.length > 0
                                  ? I18n.t("common.labelValue", { label: I18n.t("user.zavixId"), value: page.controller.account }) : ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: page.desktopType ? Theme.fontSizeBody
                                                            : Theme.rpxFontSizeBody * page.u
                            color: Theme.textMuted
                        }

                        KitIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevronRight"
                            size: 28 * page.u
                            color: Theme.textHint
                        }
                    }

                    Rectangle {
                        objectName: "mineAuthPill"
                        width: pill.implicitWidth + 20 * page.u
                        height: 40 * page.u
                        radius: height / 2
                        color: "transparent"
                        border.width: 1
                        border.color: page.controller.verified ? Theme.positive : Theme.controlBorder

                        Row {
                            id: pill

                            anchors.centerIn: parent
                            spacing: 6 * page.u

                            KitIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: page.controller.verified ? "shield" : "warning"
                                size: 26 * page.u
                                color: page.controller.verified ? Theme.positive : Theme.textSecondary
                            }

                            Text {
                                objectName: "mineAuthText"
                                anchors.verticalCenter: parent.verticalCenter
                                text: I18n.t(page.controller.verified ? "user.isAuth" : "user.notAuth")
                                textFormat: Text.PlainText
                                font.pixelSize: page.desktopType ? Theme.fontSizeCaption
                                                                : Theme.rpxFontSizeSmall * page.u
                                color: page.controller.verified ? Theme.positive : Theme.textSecondary
                            }
                        }
                    }
                }

                Item {
                    id: qrButton

                    objectName: "mineQrCode"
                    anchors.right: parent.right
                    anchors.rightMargin: 30 * page.u
                    anchors.verticalCenter: avatar.verticalCenter
                    width: 72 * page.u
                    height: 72 * page.u

                    KitIcon {
                        anchors.centerIn: parent
                        name: "qrcode"
                        size: 40 * page.u
                        color: Theme.textMuted
                    }

                    // Takes the press, so the card's own tap does not fire too.
                    MouseArea {
                        id: qrArea

                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: page.controller.openQrCode()
                    }
                    HoverTip {
                        target: qrButton
                        text: I18n.t("user.myQrcode")
                        shown: qrArea.containsMouse
                    }
                }
            }

            MineList {
                topGap: true
                dividerIndent: 134

                MineListItem {
                    objectName: "mineEmojiRow"
                    icon: "emoji"
                    iconColor: Theme.attention
                    title: I18n.t("common.emoji")
                    arrow: true
                    tappable: true
                    onTapped: page.controller.openEmoji()
                }
            }

            MineList {
                topGap: true
                dividerIndent: 134

                MineListItem {
                    objectName: "mineSettingRow"
                    icon: "gear"
                    iconColor: Theme.primary
                    title: I18n.t("user.setting")
                    arrow: true
                    tappable: true
                    onTapped: page.controller.openSettings()
                }
            }
        }
    }
}
