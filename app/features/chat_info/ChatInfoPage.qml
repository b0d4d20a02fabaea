pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.ChatInfo
import Vantorell.GroupCard

// A conversation's information: the member grid (groups) or the peer card (persons), the
// group card, the record search, the mute and pin switches, the background, clearing, the
// complaint and leaving. Routed with its own bar, or embedded in the desktop chat panel.
Rectangle {
    id: page

    required property ChatInfoController controller
    // The route's arguments; the controller already serves this conversation.
    property string conversationId
    property int isGroup
    property bool embedded: false

    readonly property real u: Rpx.unit

    color: page.controller.embedded ? "transparent" : Theme.pageBackground

    Rectangle {
        id: bar

        objectName: "chatInfoBar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        visible: !page.controller.embedded
        height: visible ? Rpx.statusBarHeight + 100 * page.u : 0
        color: Theme.pageBackground

        Rectangle {
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: Theme.radiusSmall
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
            objectName: "chatInfoTitle"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 120)
            text: page.controller.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.fontSizeTitle
            font.weight: Font.DemiBold
            color: Theme.text
        }

        Rectangle {
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            visible: page.controller.kind === 1
            width: 36
            height: 36
            radius: Theme.radiusSmall
            color: searchHover.hovered ? Theme.hoverOverlay : "transparent"

            KitIcon {
                anchors.centerIn: parent
                name: "search"
                size: 20
            }

            HoverHandler {
                id: searchHover

                cursorShape: Qt.PointingHandCursor
            }

            TapHandler {
                onTapped: page.controller.openRecord()
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 0.5
            color: Theme.border
        }
    }

    CircularSpinner {
        anchors.centerIn: parent
        visible: !page.controller.exists
        width: 40
        height: 40
        strokeWidth: 3
    }

    Flickable {
        id: scroller

        objectName: "chatInfoScroller"
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        visible: page.controller.exists
        contentWidth: width
        contentHeight: cards.height + 40 * page.u
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ScrollBar.vertical: ScrollBar {}

        Column {
            id: cards

            width: scroller.width
            topPadding: page.controller.embedded ? 0 : 20 * page.u
            spacing: 20 * page.u

            // The member grid of a group, or the peer and create-group tiles of a person.
            Rectangle {
                objectName: "chatInfoMembers"
                width: parent.width
                visible: page.controller.cards.members || page.controller.cards.peer
                height: gridColumn.height
                color: Theme.surface

                Column {
                    id: gridColumn

                    width: parent.width
                    topPadding: 30 * page.u
                    bottomPadding: page.controller.cards.members ? 0 : 20 * page.u

                    Flow {
                        x: (parent.width - width) / 2
                        width: Math.floor(parent.width / (138 * page.u)) * 138 * page.u

                        Repeater {
                            model: page.controller.tiles

                            ChatInfoTile {
                                objectName: "chatInfoTile_" + kind
                                onActivated: row => page.controller.openTile(row)
                            }
                        }
                    }

                    Item {
                        width: parent.width
                        visible: page.controller.cards.members
                        height: visible ? 90 * page.u : 0

                        CircularSpinner {
                            anchors.centerIn: parent
                            visible: page.controller.memberSummary.loading
                            width: 16
                            height: 16
                            strokeWidth: 2
                        }

                        Row {
                            objectName: "chatInfoViewAll"
                            anchors.centerIn: parent
                            visible: !page.controller.memberSummary.loading
                            spacing: 4 * page.u

                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: page.controller.memberSummary.viewAllText
                                textFormat: Text.PlainText
                                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.u, DesktopFlags.features)
                                color: Theme.textMuted
                            }

                            KitIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "chevronRight"
                                size: 30 * page.u
                                color: Theme.textHint
                            }

                            TapHandler {
                                onTapped: page.controller.openMembers()
                            }
                        }
                    }
                }
            }

            // Name, QR code, notice and management of a group.
            GroupCard {
                objectName: "chatInfoGroupCard"
                visible: page.controller.cards.groupCard
                height: visible ? implicitHeight : 0
                controller: page.controller.groupCard as GroupCardController
            }

            Rectangle {
                width: parent.width
                height: recordRow.height
                color: Theme.surface

                ChatInfoRow {
                    id: recordRow

                    objectName: "chatInfoRecord"
                    label: I18n.t("chat.searchMsg")
                    divider: false
                    onActivated: page.controller.openRecord()
                }
            }

            Column {
                width: parent.width

                ChatInfoRow {
                    objectName: "chatInfoMute"
                    label: I18n.t("group.noVoice")
                    switchRow: true
                    checked: page.controller.muted
                    onToggled: on => page.controller.setMuted(on)
                }

                ChatInfoRow {
                    objectName: "chatInfoPin"
                    label: I18n.t("chat.isTop")
                    switchRow: true
                    divider: false
                    checked: page.controller.pinned
                    onToggled: on => page.controller.setPinned(on)
                }
            }

            ChatInfoRow {
                objectName: "chatInfoBackground"
                label: I18n.t("chat.setBg")
                divider: false
                onActivated: page.openBackground()
            }

            ChatInfoRow {
                objectName: "chatInfoClear"
                label: I18n.t("message.clearRecord")
                divider: false
                busy: page.controller.clearing
                onActivated: page.controller.clearHistory(page)
            }

            ChatInfoRow {
                objectName: "chatInfoComplaint"
                visible: page.controller.cards.complaint
                label: I18n.t("chat.complaint")
                divider: false
                onActivated: page.controller.complain(page)
            }

            Rectangle {
                objectName: "chatInfoLeave"
                width: parent.width
                visible: page.controller.cards.leave
                height: 112 * page.u
                color: leaveHover.hovered ? Theme.surfaceSubtle : Theme.surface
                opacity: page.controller.leaving ? 0.6 : 1

                Text {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 60 * page.u)
                    text: page.controller.leaveText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.typeSize(Theme.rpxFontSizeTitle, page.u, DesktopFlags.features)
                    color: Theme.danger
                }

                HoverHandler {
                    id: leaveHover

                    cursorShape: Qt.PointingHandCursor
                }

                TapHandler {
                    enabled: !page.controller.leaving
                    onTapped: page.controller.leave(page)
                }
            }
        }
    }

    Component {
        id: backgroundSheet

        ChatBackgroundSheet {}
    }

    function openBackground() {
        const c = page.controller
        Dialogs.showAppSheet(page, backgroundSheet, Theme.surface,
                             { topRadius: 12, properties: { controller: c } })
            .then(function(choice) {
                if (!c)
                    return
                if (choice === "choose")
                    c.pickBackground()
                else if (choice === "remove")
                    c.removeBackground()
            })
    }
}
