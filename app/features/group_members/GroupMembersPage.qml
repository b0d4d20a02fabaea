pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.GroupMembers

// A group's members with their roles and mute marks, a search, profile taps and, for the
// owner and managers, each member's options.
Rectangle {
    id: page

    required property GroupMembersController controller
    // The route's argument; the controller holds the same id.
    property string groupId

    objectName: "groupMembersPage"

    readonly property real unit: Rpx.unit

    color: Theme.surfaceMuted

    Component.onCompleted: controller.load()

    Rectangle {
        id: bar

        width: parent.width
        height: Rpx.statusBarHeight + Rpx.customBarHeight
        color: Theme.pageBackground

        Rectangle {
            objectName: "groupMembersBack"
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.bottom: parent.bottom
            anchors.bottomMargin: (Rpx.customBarHeight - height) / 2
            width: 36
            height: 36
            radius: Theme.radiusSmall
            visible: page.controller.canGoBack
            color: backHover.hovered ? Theme.hoverOverlay : "transparent"

            KitIcon {
                anchors.centerIn: parent
                name: "back"
                size: 20
            }

            HoverHandler {
                id: backHover

                cursorShape: Qt.PointingHandCursor
            }

            TapHandler {
                onTapped: page.controller.goBack()
            }
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: (Rpx.customBarHeight - height) / 2
            width: Math.min(implicitWidth, parent.width - 100)
            text: I18n.t("group.memberList")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.fontSizeTitle
            font.bold: true
            color: Theme.text
        }
    }

    Rectangle {
        id: searchRow

        anchors.top: bar.bottom
        width: parent.width
        height: 90 * page.unit
        color: Theme.surface

        KitIcon {
            id: searchIcon

            anchors.left: parent.left
            anchors.leftMargin: 30 * page.unit
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 34 * page.unit
            color: Theme.textSecondary
        }

        TextField {
            objectName: "groupMembersSearch"
            anchors.left: searchIcon.right
            anchors.leftMargin: 16 * page.unit
            anchors.right: parent.right
            anchors.rightMargin: 30 * page.unit
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: I18n.t("common.keywords")
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.unit, DesktopFlags.features)
            background: null
            text: page.controller.keyword
            onTextEdited: page.controller.keyword = text
        }
    }

    Item {
        anchors.top: searchRow.bottom
        anchors.topMargin: 16 * page.unit
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        CircularSpinner {
            anchors.centerIn: parent
            visible: page.controller.loading
        }

        ContactsEmpty {
            objectName: "groupMembersEmpty"
            anchors.centerIn: parent
            visible: page.controller.empty
            caption: I18n.t("common.none")
        }

        ListView {
            id: list

            objectName: "groupMembersList"
            anchors.fill: parent
            visible: !page.controller.loading && !page.controller.empty
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            // Only once sized: a list given its model before it has a size builds every row.
            model: page.unit > 0 && height > 0 ? page.controller.members : null
            onDragEnded: if (contentY < -80 * page.unit) page.controller.load()

            delegate: Rectangle {
                id: row

                required property string memberId
                required property string displayName
                required property string avatar
                required property string roleTagKey
                required property string roleTagColor
                required property bool mine
                required property string muteLabel
                required property bool canManage

                objectName: "memberRow_" + memberId
                width: ListView.view.width
                height: (muteLabel.length > 0 ? 140 : 120) * page.unit
                color: Theme.surface

                ContactAvatar {
                    id: face

                    objectName: "memberAvatar"
                    anchors.left: parent.left
                    anchors.leftMargin: 30 * page.unit
                    anchors.verticalCenter: parent.verticalCenter
                    avatarUrl: row.avatar
                    circular: true
                    sizeRpx: 90

                    TapHandler {
                        onTapped: page.controller.openMember(row.memberId)
                    }
                }

                Column {
                    anchors.left: face.right
                    anchors.leftMargin: 20 * page.unit
                    anchors.right: more.left
                    anchors.rightMargin: 20 * page.unit
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8 * page.unit

                    Row {
                        width: parent.width
                        spacing: 12 * page.unit

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width - tags.width - 12 * page.unit)
                            text: row.displayName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSubhead, page.unit, DesktopFlags.features)
                            color: Theme.textBody
                        }

                        Row {
                            id: tags

                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8 * page.unit

                            RoleTagLabel {
                                objectName: "memberRoleTag"
                                visible: row.roleTagKey.length > 0
                                text: row.roleTagKey.length > 0 ? I18n.t(row.roleTagKey) : ""
                                tagColor: row.roleTagColor.length > 0 ? row.roleTagColor : Theme.warning
                            }

                            RoleTagLabel {
                                objectName: "memberMineTag"
                                visible: row.mine
                                text: I18n.t("user.mine")
                                tagColor: Theme.textSecondary
                            }
                        }
                    }

                    Text {
                        objectName: "memberMuteLine"
                        width: parent.width
                        visible: row.muteLabel.length > 0
                        text: I18n.t("common.labelValue", { label: I18n.t("group.noSpeakTo"), value: row.muteLabel })
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSmall, page.unit, DesktopFlags.features)
                        color: Theme.error
                    }
                }

                Rectangle {
                    id: more

                    objectName: "memberMore"
                    anchors.right: parent.right
                    anchors.rightMargin: 20 * page.unit
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36
                    height: 36
                    radius: Theme.radiusSmall
                    visible: row.canManage
                    opacity: page.controller.busy ? 0.4 : 1
                    color: moreHover.hovered ? Theme.hoverOverlay : "transparent"

                    Row {
                        anchors.centerIn: parent
                        spacing: 3

                        Repeater {
                            model: 3

                            Rectangle {
                                width: 4
                                height: 4
                                radius: Theme.radiusTiny
                                color: Theme.textMuted
                            }
                        }
                    }

                    HoverHandler {
                        id: moreHover

                        cursorShape: Qt.PointingHandCursor
                    }

                    TapHandler {
                        enabled: !page.controller.busy
                        onTapped: page.controller.openActions(row.memberId, page)
                    }
                }

                Rectangle {
                    anchors.bottom: parent.bottom
                    anchors.left: parent.left
                    anchors.leftMargin: 30 * page.unit
                    anchors.right: parent.right
                    height: 1
                    color: Theme.surfacePressed
                }
            }
        }
    }
}
