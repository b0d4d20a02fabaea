pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.People

// Friend requests: received and sent, ten to a page, with the answer to a received one.
Rectangle {
    id: page

    required property NewFriendsController controller

    readonly property real unit: Rpx.unit

    color: Theme.pageBackground

    Component.onCompleted: controller.loadPage(1)

    PeopleBar {
        id: bar

        title: I18n.t("friend.newApply")
        canGoBack: page.controller.canGoBack
        onBack: page.controller.goBack()

        Rectangle {
            id: newFriendsSearch

            objectName: "newFriendsSearch"
            width: 36
            height: 36
            radius: Theme.radiusSmall
            color: searchHover.hovered ? Theme.hoverOverlay : "transparent"

            KitIcon {
                anchors.centerIn: parent
                name: "personAdd"
                size: 22
            }

            HoverTip {
                target: newFriendsSearch
                text: I18n.t("friend.seachFriend")
                shown: searchHover.hovered
            }

            HoverHandler {
                id: searchHover

                cursorShape: Qt.PointingHandCursor
            }

            TapHandler {
                onTapped: page.controller.openSearch()
            }
        }
    }

    Row {
        id: tabs

        anchors.top: bar.bottom
        width: parent.width
        height: 80 * page.unit

        Repeater {
            model: ["user.recieve", "user.sendApply"]

            Rectangle {
                id: tab

                required property string modelData
                required property int index
                readonly property bool current: page.controller.tab === index

                objectName: "newFriendsTab" + index
                width: tabs.width / 2
                height: tabs.height
                color: Theme.surface

                Text {
                    anchors.centerIn: parent
                    text: I18n.t(tab.modelData)
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.unit, DesktopFlags.features)
                    color: tab.current ? Theme.primary : Theme.textSecondary
                }

                Rectangle {
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 80 * page.unit
                    height: 4 * page.unit
                    color: Theme.primary
                    visible: tab.current
                }

                TapHandler {
                    onTapped: page.controller.selectTab(tab.index)
                }
            }
        }
    }

    CircularSpinner {
        anchors.centerIn: list
        width: 28
        height: 28
        visible: page.controller.loading && list.count === 0
    }

    ContactsEmpty {
        anchors.top: tabs.bottom
        anchors.topMargin: 80 * page.unit
        anchors.horizontalCenter: parent.horizontalCenter
        visible: !page.controller.loading && list.count === 0
        caption: I18n.t("common.none")
    }

    ListView {
        id: list

        objectName: "newFriendsList"
        anchors.top: tabs.bottom
        anchors.topMargin: 1
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        model: page.controller.rows
        // Pulled down past its top: the current page again.
        onDragEnded: {
            if (contentY < originY - 80 * page.unit)
                page.controller.loadPage()
        }

        delegate: Rectangle {
            id: row

            required property int index
            required property string rowId
            required property string title
            required property string avatar
            required property string detail
            required property string action
            required property string requestId

            width: ListView.view.width
            height: Math.max(120 * page.unit, texts.height + 40 * page.unit)
            color: Theme.surface

            ContactAvatar {
                id: rowAvatar

                anchors.left: parent.left
                anchors.leftMargin: 30 * page.unit
                anchors.verticalCenter: parent.verticalCenter
                sizeRpx: 80
                circular: page.controller.circleAvatar
                avatarUrl: row.avatar
            }

            Column {
                id: texts

                anchors.left: rowAvatar.right
                anchors.leftMargin: 20 * page.unit
                anchors.right: actionItem.left
                anchors.rightMargin: 20 * page.unit
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6 * page.unit

                Flow {
                    width: parent.width
                    spacing: 0

                    Text {
                        visible: page.controller.tab === 1
                        text: I18n.t("friend.apply") + " "
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.unit, DesktopFlags.features)
                        color: Theme.textSecondary
                    }

                    Text {
                        text: row.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        width: Math.min(implicitWidth, texts.width * 0.6)
                        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.unit, DesktopFlags.features)
                        color: Theme.primary
                    }

                    Text {
                        text: " " + (page.controller.tab === 1 ? I18n.t("friend.forFriend")
                                                                : I18n.t("friend.applyFriend"))
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.unit, DesktopFlags.features)
                        color: Theme.textSecondary
                    }
                }

                Text {
                    width: parent.width
                    visible: row.detail.length > 0
                    text: row.detail
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSmall, page.unit, DesktopFlags.features)
                    color: Theme.textSecondary
                }

                TapHandler {
                    onTapped: page.controller.openUser(row.rowId)
                }
            }

            Item {
                id: actionItem

                anchors.right: parent.right
                anchors.rightMargin: 30 * page.unit
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(optionPill.visible ? optionPill.width : 0,
                                actionText.visible ? actionText.implicitWidth : 0)
                height: 56 * page.unit

                Rectangle {
                    id: optionPill

                    objectName: "applyOption_" + row.requestId
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.action === "option"
                    width: optionText.implicitWidth + 40 * page.unit
                    height: 56 * page.unit
                    radius: height / 2
                    color: page.controller.answering ? Theme.secondaryBusy : Theme.secondary

                    Text {
                        id: optionText

                        anchors.centerIn: parent
                        text: I18n.t("common.option")
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSmall, page.unit, DesktopFlags.features)
                        color: Theme.textInverse
                    }

                    TapHandler {
                        enabled: !page.controller.answering
                        onTapped: page.controller.answer(row.requestId, page)
                    }
                }

                Text {
                    id: actionText

                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.action.length > 0 && row.action !== "option"
                    text: row.action === "wait" ? I18n.t("friend.waitAgree")
                        : row.action === "send" ? I18n.t("message.send")
                        : row.action === "refused" ? I18n.t("friend.refused") : ""
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.typeSize(Theme.rpxFontSizeFootnote, page.unit, DesktopFlags.features)
                    color: row.action === "wait" ? Theme.warning
                         : row.action === "send" ? Theme.primary : Theme.error

                    TapHandler {
                        enabled: row.action === "send"
                        onTapped: page.controller.openChat(row.index)
                    }
                }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.leftMargin: 130 * page.unit
                anchors.right: parent.right
                height: 0.5
                color: Theme.divider
            }
        }

        // Made by the list outside this file's context: a file of its own, not a bound
        // component, with the page's controller bound onto it below.
        footer: Qt.createComponent("NewFriendsFooter.qml")
    }

    Binding {
        target: list.footerItem
        property: "controller"
        value: page.controller
    }
}
