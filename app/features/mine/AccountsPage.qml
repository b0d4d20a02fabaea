pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Vantorell.Ui
import Vantorell.Mine

// The remembered accounts: the brand, one card per account (the one in use, signed-out ones
// and, in delete mode, the delete pills), the add row while fewer than three are remembered,
// and a blocking layer while a switch runs.
Rectangle {
    id: page

    required property AccountsController controller

    readonly property real u: Rpx.unit
    // The cards' texts on the desktop type scale on the desktop, like the settings around
    // them; the phone layouts keep the design units.
    readonly property bool desktopType: DesktopFlags.features && Window.width >= 900
    readonly property real largeSize: desktopType ? Theme.fontSizeLarge
                                                  : Theme.rpxFontSizeLarge * u
    readonly property real smallSize: desktopType ? Theme.fontSizeFootnote
                                                  : Theme.rpxFontSizeSmall * u

    objectName: "accountsPage"
    color: Theme.pageBackground

    component Card: Rectangle {
        id: card

        default property alias content: cardRow.data
        readonly property real u: Rpx.unit
        signal tapped()

        x: 40 * u
        width: parent ? parent.width - 80 * u : 0
        height: 150 * u
        radius: Theme.rpxRadiusXLarge * u
        color: cardTap.pressed ? Theme.surfacePressed : Theme.surface

        Row {
            id: cardRow

            anchors.fill: parent
            anchors.leftMargin: 30 * card.u
            anchors.rightMargin: 30 * card.u
            spacing: 24 * card.u
        }

        TapHandler {
            id: cardTap

            onTapped: card.tapped()
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    MinePageBar {
        id: bar

        title: I18n.t("user.switchAccount")
        actionText: page.controller.count > 0
                    ? I18n.t(page.controller.deleteMode ? "common.done" : "user.manage") : ""
        onBack: page.controller.back()
        onAction: page.controller.toggleDeleteMode()
    }

    Flickable {
        id: body

        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column

            width: parent.width
            spacing: 24 * page.u
            topPadding: 50 * page.u
            bottomPadding: 60 * page.u

            RoundedImage {
                objectName: "accountsLogo"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 140 * page.u
                height: 140 * page.u
                radius: 32 * page.u
                source: "qrc:/assets/images/logo.png"
            }

            Text {
                objectName: "accountsSiteName"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: page.controller.siteName
                textFormat: Text.PlainText
                font.pixelSize: Theme.rpxFontSizeDisplay * page.u
                font.weight: Font.DemiBold
                color: Theme.text
            }

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                bottomPadding: 16 * page.u
                text: I18n.t("user.switchAccountHint")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.rpxFontSizeBody * page.u
                color: Theme.textMuted
            }

            Repeater {
                model: page.controller.accounts

                Card {
                    id: accountCard

                    required property int index
                    required property string name
                    required property string vantorellId
                    required property string avatar
                    required property bool current
                    required property bool signedOut

                    objectName: "accountCard" + index
                    onTapped: page.controller.tap(accountCard.index)

                    ContactAvatar {
                        anchors.verticalCenter: parent.verticalCenter
                        avatarUrl: accountCard.avatar
                        sizeRpx: 90
                        circular: page.controller.circleAvatar
                    }

                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: accountCard.width - 90 * page.u - 60 * page.u - 48 * page.u - trailing.width
                        spacing: 8 * page.u

                        Text {
                            objectName: "accountName"
                            width: parent.width
                            text: accountCard.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: page.largeSize
                            color: Theme.text
                        }
                        Text {
                            width: parent.width
                            text: I18n.t("common.labelValue", { label: I18n.t("user.zavixId"), value: accountCard.vantorellId })
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: page.smallSize
                            color: Theme.textSecondary
                        }
                    }

                    Item {
                        id: trailing

                        anchors.verticalCenter: parent.verticalCenter
                        width: deletePill.visible ? deletePill.width : stateText.implicitWidth
                        height: 56 * page.u

                        Rectangle {
                            id: deletePill

                            objectName: "accountDelete"
                            visible: page.controller.deleteMode
                            anchors.verticalCenter: parent.verticalCenter
                            width: deleteText.implicitWidth + 32 * page.u
                            height: 52 * page.u
                            radius: height / 2
                            color: Theme.dangerTint

                            Text {
                                id: deleteText

                                anchors.centerIn: parent
                                text: I18n.t("user.deleteAccount")
                                textFormat: Text.PlainText
                                font.pixelSize: page.smallSize
                                color: Theme.danger
                            }

                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: page.controller.remove(accountCard.index, page)
                            }
                        }

                        Text {
                            id: stateText

                            objectName: "accountState"
                            visible: !page.controller.deleteMode && text.length > 0
                            anchors.verticalCenter: parent.verticalCenter
                            text: accountCard.current ? I18n.t("user.currentUsing")
                                  : accountCard.signedOut ? I18n.t("user.signedOut") : ""
                            textFormat: Text.PlainText
                            font.pixelSize: page.smallSize
                            color: accountCard.current ? Theme.positive : Theme.textSecondary
                        }
                    }
                }
            }

            Card {
                id: addCard

                objectName: "accountAdd"
                visible: page.controller.canAdd
                // The choice opens from the row itself (a menu under it on the desktop).
                onTapped: page.controller.add(addCard)

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 90 * page.u
                    height: 90 * page.u
                    radius: page.controller.circleAvatar ? width / 2 : 10 * page.u
                    color: Theme.surfaceMuted

                    KitIcon {
                        anchors.centerIn: parent
                        name: "plus"
                        size: 44 * page.u
                        color: Theme.textSecondary
                    }
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: I18n.t("user.addAccount")
                    textFormat: Text.PlainText
                    font.pixelSize: page.largeSize
                    color: Theme.text
                }
            }
        }
    }

    // While a switch runs: a dark layer that takes every tap on the cards.
    Rectangle {
        objectName: "accountsBusy"
        visible: page.controller.busy
        anchors.fill: body
        color: Theme.scrimLight

        MouseArea {
            anchors.fill: parent
        }

        CircularSpinner {
            anchors.centerIn: parent
        }
    }
}
