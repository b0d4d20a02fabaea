pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Chat
import Vantorell.ChatInfo

// One conversation: header, the group-call bar of a group, the message list over the
// conversation's background with its two pills, and the composer's place.
Rectangle {
    id: page

    required property ChatController controller
    required property MessageListModel messages
    // The route's argument; the controller already serves this conversation.
    property string conversationId: ""

    // Phone-sized on a wide desktop window, as the kit's dialogs are.
    readonly property real u: DesktopFlags.features ? Math.min(Rpx.unit, 500 / 750) : Rpx.unit
    readonly property bool embedded: controller.embedded

    color: Theme.pageBackground

    // Enters once the page has settled, on the next turn of the event loop.
    Timer {
        interval: 0
        running: true
        onTriggered: if (page.controller) page.controller.enter()
    }

    ChatHeader {
        id: header

        anchors { left: parent.left; right: parent.right; top: parent.top }
        controller: page.controller
        unit: page.u
    }

    GroupCallBar {
        id: callBar

        anchors { left: parent.left; right: infoPanel.left; top: header.bottom }
        unit: page.u
        shown: page.controller.kind === 1 && page.controller.groupCallLabel !== ""
        label: page.controller.groupCallLabel
        action: page.controller.groupCallAction
        onTapped: page.controller.openGroupCall()
    }

    Item {
        id: body

        objectName: "chatBody"
        anchors {
            left: parent.left; right: infoPanel.left
            top: callBar.bottom; bottom: composerSpace.top
        }
        clip: true

        Text {
            anchors.centerIn: parent
            visible: page.controller.loaded && !page.controller.exists
            text: I18n.t("group.noContact")
            color: Theme.textSecondary
            font.pixelSize: Theme.rpxFontSizeBody * page.u
            textFormat: Text.PlainText
        }

        Image {
            anchors.fill: parent
            visible: page.controller.background !== ""
            source: page.controller.background
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: true
        }
        Rectangle {
            anchors.fill: parent
            visible: page.controller.backgroundVeil
            color: Theme.inverseSoft
        }

        ListView {
            id: list

            objectName: "messageList"
            anchors.fill: parent
            visible: page.controller.exists
            // Only once sized: an unsized list would build a delegate for every loaded row.
            model: width > 0 && height > 0 ? page.messages : null
            verticalLayoutDirection: ListView.BottomToTop
            reuseItems: true
            cacheBuffer: 600
            boundsBehavior: Flickable.StopAtBounds

            // Distance from the newest end (the bottom) and what is left towards the oldest.
            readonly property real fromNewest: Math.max(0, originY + contentHeight - contentY - height)
            readonly property real towardsOldest: Math.max(0, contentY - originY)

            // Older history is asked for only when the user scrolls, never by the layout
            // settling, so a short conversation asks nothing at open.
            function reportScroll() {
                page.controller.setDistanceFromNewest(fromNewest)
                if (moving && count > 0 && towardsOldest < 400)
                    page.controller.loadHistory()
            }
            onContentYChanged: reportScroll()

            // One set of pointer handlers for every row, rather than a set per row: each asks
            // the row under the point. A right click, or on a phone a long press, on a message
            // opens its menu; over a link the pointer shows a hand.
            function rowAt(scenePoint: point): MessageBubble {
                const at = contentItem.mapFromItem(null, scenePoint)
                return itemAt(at.x, at.y) as MessageBubble
            }
            function openMenuAt(scenePoint: point) {
                const row = rowAt(scenePoint)
                if (row && row.onMessage(scenePoint))
                    page.controller.actions.openMenu(page, row.index, list.mapToGlobal(list.mapFromItem(null, scenePoint)))
            }
            function linkAt(scenePoint: point): string {
                const row = rowAt(scenePoint)
                return row ? row.linkAt(scenePoint) : ""
            }

            TapHandler {
                enabled: !DesktopFlags.features
                acceptedButtons: Qt.LeftButton
                onLongPressed: list.openMenuAt(point.scenePosition)
            }
            TapHandler {
                objectName: "menuTap"
                acceptedButtons: Qt.RightButton
                onTapped: eventPoint => list.openMenuAt(eventPoint.scenePosition)
            }
            HoverHandler {
                id: linkHover
            }
            // The window takes a new cursor only from another handler, so the hand is a
            // handler of its own, on only over a link.
            HoverHandler {
                enabled: linkHover.hovered && list.linkAt(linkHover.point.scenePosition) !== ""
                cursorShape: Qt.PointingHandCursor
            }

            delegate: MessageBubble {
                id: bubble

                required property int key

                width: ListView.view.width
                unit: page.u
                circleAvatar: page.controller.circleAvatar
                online: page.controller.online
                playingVoice: page.controller.content.playingVoice
                onLinkActivated: link => page.controller.openLink(link)
                onContentTapped: page.controller.content.open(index)
                onAvatarTapped: page.controller.content.openSender(bubble.index)
                onResendRequested: page.controller.resend(bubble.index)
                reeditShown: page.controller.actions.reeditRevision > 0
                             && page.controller.actions.reeditable(bubble.key)
                onReeditRequested: page.controller.actions.reedit(bubble.index)
            }

            NumberAnimation {
                id: toNewest

                target: list
                property: "contentY"
                duration: 200
                easing.type: Easing.OutCubic
            }
        }

        // Shown over the oldest end while older history loads (the list's footer cannot be
        // made as a bound component on Qt 6.4).
        CircularSpinner {
            objectName: "historySpinner"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 17 * page.u
            visible: page.controller.loadingHistory
            width: 36 * page.u
            height: width
            strokeWidth: 2
        }

        Rectangle {
            id: mentionPill

            objectName: "mentionPill"
            visible: page.controller.mentionCount > 0
            x: 30 * page.u
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 140 * page.u
            radius: 30 * page.u
            color: Theme.attention
            width: mentionText.implicitWidth + 32 * page.u
            height: mentionText.implicitHeight + 16 * page.u
            Text {
                id: mentionText

                anchors.centerIn: parent
                color: Theme.textInverse
                font.pixelSize: Theme.rpxFontSizeSmall * page.u
                textFormat: Text.PlainText
                text: page.controller.mentionCount
                      + I18n.t(page.controller.mentionCount === 1 ? "message.remindMe.one" : "message.remindMe")
            }
            TapHandler { onTapped: page.controller.openMentions() }
        }

        Rectangle {
            id: newPill

            objectName: "newMessagePill"
            visible: page.controller.newCount > 0
            anchors.right: parent.right
            anchors.rightMargin: 30 * page.u
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 140 * page.u
            radius: 30 * page.u
            color: Theme.primary
            width: Math.max(height, newText.implicitWidth + 32 * page.u)
            height: newText.implicitHeight + 16 * page.u
            ElevationShadow { anchors.fill: parent; radius: parent.radius; z: -1 }
            Text {
                id: newText

                anchors.centerIn: parent
                color: Theme.textInverse
                font.pixelSize: Theme.rpxFontSizeSmall * page.u
                textFormat: Text.PlainText
                text: page.controller.newCount
            }
            TapHandler { onTapped: page.scrollToNewest() }
        }
    }

    // The desktop information panel beside the messages, while shown and stored.
    Item {
        id: infoPanel

        readonly property bool shown: page.embedded && ChatInfoPanelState.shown
                                      && page.controller.exists

        objectName: "chatInfoPanel"
        anchors { right: parent.right; top: header.bottom; bottom: parent.bottom }
        width: shown ? 300 : 0

        Repeater {
            model: infoPanel.shown ? 1 : 0

            ChatInfoPanel {
                height: infoPanel.height
                conversationId: page.controller.conversationId
                kind: page.controller.kind
                onClearHistoryRequested: page.controller.sending.clearHistory(page)
            }
        }
    }

    // The composer; the system conversation and a missing one keep only the bottom inset.
    Item {
        id: composerSpace

        anchors { left: parent.left; right: infoPanel.left; bottom: parent.bottom }
        height: page.controller.hasComposer ? composer.implicitHeight : Rpx.bottomSafeHeight

        ChatInput {
            id: composer

            width: parent.width
            visible: page.controller.hasComposer
            composer: page.controller.composer
            unit: page.u
            emojiPanel: panelLoaders.emoji
            morePanel: panelLoaders.more
            holdToTalk: panelLoaders.holdToTalk
        }
    }

    ComposerPanelLoaders {
        id: panelLoaders

        panels: page.controller.panels
        unit: page.u
        panelWidth: composer.width
        emojiOpen: composer.emojiOpen
        moreOpen: composer.moreOpen
        voiceMode: page.controller.composer.voiceMode
    }

    function scrollToNewest() {
        toNewest.stop()
        toNewest.from = list.contentY
        toNewest.to = list.originY + list.contentHeight - list.height
        toNewest.start()
        page.controller.clearNewCount()
    }

    Component {
        id: mentionSheet

        MentionPanel {
            model: page.controller.mentions
            unit: page.u
        }
    }

    Component {
        id: fileSheet

        FilePreviewSheet { unit: page.u }
    }

    Connections {
        target: page.controller.content

        function onFilePreviewRequested(key, title, options) {
            Dialogs.showAppSheet(page, fileSheet, Theme.surface,
                                 { isScrollControlled: true, topRadius: 12,
                                   properties: { title: title, options: options } })
                .then(function(choice) {
                    if (choice === "local" || choice === "online")
                        page.controller.content.openFileAs(key, choice)
                })
        }
    }

    Component {
        id: callRecordSheet

        GroupCallRecordSheet { unit: page.u }
    }

    Connections {
        target: page.controller.content

        function onGroupCallRecordRequested(record) {
            const content = page.controller.content
            Dialogs.showAppSheet(page, callRecordSheet, Theme.surface,
                                 { isScrollControlled: true, topRadius: 12,
                                   properties: { duration: record.duration,
                                                 groupName: record.groupName,
                                                 live: record.live,
                                                 participants: record.participants } })
                .then(function(choice) {
                    if (choice === "call")
                        content.joinGroupCall(record.conversationId, record.groupName)
                })
        }
    }

    Component {
        id: memberPicker

        MemberPickerSheet {
            unit: page.u
        }
    }

    Connections {
        target: page.controller

        function onInfoPanelToggled() {
            ChatInfoPanelState.toggle()
        }

        function onMentionPanelRequested() {
            Dialogs.showAppSheet(page, mentionSheet, Theme.surface,
                                 { isScrollControlled: true, topRadius: 12 })
        }
    }

    Connections {
        target: page.controller.composer

        function onMemberPickerRequested(model: MemberPickerModel) {
            const composer = page.controller.composer
            Dialogs.showAppSheet(page, memberPicker, Theme.surface,
                                 { isScrollControlled: true, topRadius: 12,
                                   properties: { model: model } })
                .then(result => composer.finishMemberPicker(result === true))
        }
    }

    Connections {
        target: page.controller.sending

        // After a send: straight to the newest row, which also works while the rows do not
        // fill the list yet.
        function onScrollToNewestRequested() {
            toNewest.stop()
            list.positionViewAtBeginning()
            page.controller.clearNewCount()
        }
    }
}
