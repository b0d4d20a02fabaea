pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.People

// A user's profile card: avatar, name, account and region, the friend data entry, the group
// member block and the action rows, with the "more" menu. Routed, or embedded in the desktop
// contacts pane (then without its own back bar).
Rectangle {
    id: page

    required property UserDetailController controller
    property string userId
    property string groupId
    property bool embedded: false

    readonly property real unit: Rpx.unit

    color: Theme.pageBackground

    Component.onCompleted: controller.load()

    function manage(kind) {
        controller.manageMember(kind, page)
    }

    PeopleBar {
        id: bar

        visible: !page.embedded
        height: visible ? Rpx.statusBarHeight + Rpx.customBarHeight : 0
        background: Theme.surface
        canGoBack: page.controller.canGoBack
        onBack: page.controller.goBack()

        Rectangle {
            id: moreButton

            objectName: "userDetailMore"
            width: 36
            height: 36
            radius: Theme.radiusSmall
            visible: page.controller.offers.showMore
            color: moreHover.hovered ? Theme.hoverOverlay : "transparent"

            PeopleGlyph {
                anchors.centerIn: parent
                name: "more"
                size: 24
                color: Theme.text
            }

            HoverHandler {
                id: moreHover

                cursorShape: Qt.PointingHandCursor
            }

            TapHandler {
                onTapped: page.controller.openMore(page, moreButton)
            }
        }
    }

    // The embedded card's own bar holds only the "more" menu.
    Rectangle {
        id: embeddedBar

        anchors.top: bar.bottom
        width: parent.width
        visible: page.embedded && page.controller.card.shown && page.controller.offers.showMore
        height: visible ? 88 * page.unit : 0
        color: Theme.surface

        Rectangle {
            id: embeddedMore

            objectName: "userDetailMoreEmbedded"
            anchors.right: parent.right
            anchors.rightMargin: 20 * page.unit
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: Theme.radiusSmall
            color: embeddedMoreHover.hovered ? Theme.hoverOverlay : "transparent"

            PeopleGlyph {
                anchors.centerIn: parent
                name: "more"
                size: 24
                color: Theme.text
            }

            HoverHandler {
                id: embeddedMoreHover

                cursorShape: Qt.PointingHandCursor
            }

            TapHandler {
                onTapped: page.controller.openMore(page, embeddedMore)
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 0.5
            color: Theme.border
        }
    }

    Item {
        id: body

        anchors.top: embeddedBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        CircularSpinner {
            objectName: "userDetailSpinner"
            anchors.centerIn: parent
            width: 28
            height: 28
            visible: page.controller.card.loading
        }

        Column {
            anchors.centerIn: parent
            width: parent.width
            spacing: 24 * page.unit
            visible: !page.controller.card.loading && !page.controller.card.shown

            ContactsEmpty {
                anchors.horizontalCenter: parent.horizontalCenter
                caption: page.controller.card.emptyText
            }

            KitButton {
                objectName: "userDetailRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                text: I18n.t("common.retry")
                onClicked: page.controller.load()
            }
        }

        Flickable {
            anchors.fill: parent
            visible: page.controller.card.shown
            contentHeight: card.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: card

                width: parent.width

                // Header.
                Rectangle {
                    width: parent.width
                    height: Math.max(headerAvatar.height, headerText.height) + 80 * page.unit
                    color: Theme.surface

                    ContactAvatar {
                        id: headerAvatar
                        circular: true

                        objectName: "userDetailAvatar"
                        x: 40 * page.unit
                        y: 40 * page.unit
                        sizeRpx: 113
                        avatarUrl: page.controller.card.avatar

                        TapHandler {
                            onTapped: page.controller.openAvatar()
                        }
                    }

                    Column {
                        id: headerText

                        anchors.left: headerAvatar.right
                        anchors.leftMargin: 30 * page.unit
                        anchors.right: parent.right
                        anchors.rightMargin: 30 * page.unit
                        y: 40 * page.unit
                        spacing: 10 * page.unit

                        Text {
                            objectName: "userDetailName"
                            width: parent.width
                            text: page.controller.card.displayName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeDisplay, page.unit, DesktopFlags.features)
                            font.weight: Font.DemiBold
                            color: Theme.text
                        }

                        Text {
                            width: parent.width
                            visible: page.controller.card.account.length > 0
                            text: I18n.t("common.labelValue", { label: I18n.t("user.zavixId"), value: page.controller.card.account })
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.unit, DesktopFlags.features)
                            color: Theme.textMuted
                        }

                        Text {
                            width: parent.width
                            visible: page.controller.card.location.length > 0
                            text: I18n.t("common.labelValue", { label: I18n.t("user.region"), value: page.controller.card.location })
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.unit, DesktopFlags.features)
                            color: Theme.textMuted
                        }
                    }
                }

                // Friend data entry.
                Item {
                    width: parent.width
                    height: 20 * page.unit
                    visible: page.controller.offers.showFriendData
                }

                Rectangle {
                    objectName: "userDetailFriendData"
                    width: parent.width
                    height: friendDataText.height + 50 * page.unit
                    visible: page.controller.offers.showFriendData
                    color: friendDataHover.hovered ? Theme.surfaceSubtle : Theme.surface

                    Column {
                        id: friendDataText

                        anchors.left: parent.left
                        anchors.leftMargin: 30 * page.unit
                        anchors.right: friendChevron.left
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6 * page.unit

                        Text {
                            text: I18n.t("user.friendData")
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.unit, DesktopFlags.features)
                            color: Theme.textBody
                        }

                        Text {
                            width: parent.width
                            text: I18n.t("user.friendDataHint")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            lineHeight: 1.3
                            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSmall, page.unit, DesktopFlags.features)
                            color: Theme.textSecondary
                        }
                    }

                    KitIcon {
                        id: friendChevron

                        anchors.right: parent.right
                        anchors.rightMargin: 24 * page.unit
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevronRight"
                        size: 36 * page.unit
                        color: Theme.textHint
                    }

                    HoverHandler {
                        id: friendDataHover

                        cursorShape: Qt.PointingHandCursor
                    }

                    TapHandler {
                        onTapped: page.controller.openFriendData()
                    }
                }

                // Member management.
                Item {
                    width: parent.width
                    height: 20 * page.unit
                    visible: page.controller.manage.shown
                }

                Rectangle {
                    width: parent.width
                    height: 90 * page.unit
                    visible: page.controller.manage.shown
                    color: Theme.surface

                    Rectangle {
                        id: marker

                        anchors.left: parent.left
                        anchors.leftMargin: 30 * page.unit
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8 * page.unit
                        height: 32 * page.unit
                        radius: 4 * page.unit
                        color: Theme.secondary
                    }

                    Text {
                        anchors.left: marker.right
                        anchors.leftMargin: 16 * page.unit
                        anchors.right: manageCaption.left
                        anchors.rightMargin: 16 * page.unit
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.controller.manage.groupName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSubhead, page.unit, DesktopFlags.features)
                        color: Theme.textBody
                    }

                    Text {
                        id: manageCaption

                        anchors.right: parent.right
                        anchors.rightMargin: 30 * page.unit
                        anchors.verticalCenter: parent.verticalCenter
                        text: I18n.t("group.managementUser")
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSmall, page.unit, DesktopFlags.features)
                        color: Theme.textSecondary
                    }
                }

                ManageRow {
                    visible: page.controller.manage.shown && page.controller.manage.roleKey.length > 0
                    label: I18n.t("group.userRole")
                    value: page.controller.manage.roleKey.length > 0
                           ? I18n.t(page.controller.manage.roleKey) : ""
                    valueColor: page.controller.manage.role === 1 ? Theme.error
                              : page.controller.manage.role === 2 ? Theme.warning : Theme.textSecondary
                }

                ManageRow {
                    objectName: "userDetailMute"
                    visible: page.controller.manage.shown
                    label: I18n.t("group.setNoSpeak")
                    value: page.controller.manage.muted.length > 0
                           ? I18n.t("common.labelValue", { label: I18n.t("group.noSpeakTo"), value: page.controller.manage.muted }) : ""
                    valueColor: Theme.error
                    chevron: true
                    onActivated: page.manage("mute")
                }

                ManageRow {
                    visible: page.controller.manage.shown && page.controller.manage.owner
                    label: page.controller.manage.manager ? I18n.t("group.cancelManage")
                                                         : I18n.t("group.setManage")
                    chevron: true
                    onActivated: page.manage("manager")
                }

                ManageRow {
                    visible: page.controller.manage.shown
                    label: I18n.t("group.removeUser")
                    labelColor: Theme.error
                    chevron: true
                    onActivated: page.manage("remove")
                }

                // Actions.
                Item {
                    width: parent.width
                    height: 16 * page.unit
                    visible: page.controller.offers.canSend || page.controller.offers.canAdd
                }

                ActionRow {
                    objectName: "userDetailSend"
                    visible: page.controller.offers.canSend
                    icon: "chat"
                    label: I18n.t("message.send")
                    last: !page.controller.offers.canWebrtc && !page.controller.offers.canCall
                    onActivated: page.controller.sendMessage()
                }

                ActionRow {
                    id: webrtcRow

                    objectName: "userDetailWebrtc"
                    visible: page.controller.offers.canWebrtc
                    icon: "video"
                    glyph: true
                    label: I18n.t("common.webrtc")
                    last: !page.controller.offers.canCall
                    onActivated: page.controller.chooseCall(webrtcRow.content)
                }

                ActionRow {
                    objectName: "userDetailCall"
                    visible: page.controller.offers.canCall
                    icon: "phone"
                    label: I18n.t("message.call")
                    last: true
                    onActivated: page.controller.dial()
                }

                ActionRow {
                    objectName: "userDetailAdd"
                    visible: page.controller.offers.canAdd
                    icon: "personAdd"
                    label: I18n.t("user.addFriend")
                    last: true
                    busy: page.controller.offers.busy
                    onActivated: page.controller.askAddFriend(page)
                }

                Item {
                    width: parent.width
                    height: 40 * page.unit
                }
            }
        }
    }
}
