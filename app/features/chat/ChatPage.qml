pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Chat
import Vantorell.ChatInfo
import Vantorell.ChatPanels

// One conversation: header, the group-call bar of a group, the message list over the
// conversation's background with its two pills, and the composer's place.
Rectangle {
    id: page

    // The header and its actions, the message window and the composer with its sending and
    // panels: the parts of this conversation's page.
    required property ChatHeaderController header
    required property ChatWindowController messageWindow
    required property ComposerController composer
    required property ChatSending sending
    required property ComposerPanels panels
    required property MessageListModel messages
    // The desktop information panel beside the messages.
    required property ChatInfoPanelController info
    // The route's argument; the parts already serve this conversation.
    property string conversationId: ""

    // Phone-sized on a wide desktop window, as the kit's dialogs are.
    readonly property real u: DesktopFlags.features ? Math.min(Rpx.unit, 500 / 750) : Rpx.unit
    readonly property bool embedded: header.embedded

    color: Theme.pageBackground

    // Calls started from this page ask their permissions over it.
    Component.onCompleted: page.header.attachPage(page)

    // Enters once the page stands in its window and that window has shown it: the entry's
    // reads and its server request wait for the page's first frame.
    Timer {
        interval: 0
        running: true
        onTriggered: if (page.messageWindow) page.messageWindow.enterAfterFrame(page.Window.window)
    }

    ChatHeader {
        id: header

        anchors { left: parent.left; right: parent.right; top: parent.top }
        controller: page.header
        unit: page.u
    }

    // The bar of a group's call, made the first time a call shows, then kept: most chats
    // never show it.
    LatchedRepeater {
        id: callBarSlot

        readonly property real barHeight: count > 0 ? (itemAt(0) as GroupCallBar).height : 0

        shown: page.header.kind === 1 && page.header.groupCallLabel !== ""

        GroupCallBar {
            anchors { left: page.left; right: infoPanel.left; top: header.bottom }
            unit: page.u
            shown: callBarSlot.shown
            label: page.header.groupCallLabel
            action: page.header.groupCallAction
            onTapped: page.header.openGroupCall()
        }
    }

    Item {
        id: body

        objectName: "chatBody"
        anchors {
            left: parent.left; right: infoPanel.left
            top: header.bottom; topMargin: callBarSlot.barHeight; bottom: composerSpace.top
        }
        clip: true

        // The notice of a missing conversation and the background picture with its veil: each
        // made the first time it shows, then kept.
        LatchedRepeater {
            shown: page.header.loaded && !page.header.exists

            Text {
                anchors.centerIn: parent
                visible: page.header.loaded && !page.header.exists
                text: I18n.t("group.noContact")
                color: Theme.textSecondary
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.u, DesktopFlags.features)
                textFormat: Text.PlainText
            }
        }
        LatchedRepeater {
            shown: page.messageWindow.background !== ""

            Image {
                anchors.fill: parent
                visible: page.messageWindow.background !== ""
                source: page.messageWindow.background
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                cache: true

                Rectangle {
                    anchors.fill: parent
                    visible: page.messageWindow.backgroundVeil
                    color: Theme.inverseSoft
                }
            }
        }

        // What every row shares, and where the rows' requests go.
        MessageRowHub {
            id: rowHub

            unit: page.u
            desktopType: DesktopFlags.features
            rowWidth: list.width
            circleAvatar: page.messageWindow.circleAvatar
            online: page.header.online
            playingVoice: page.messageWindow.content.playingVoice
            actions: page.messageWindow.actions
            onLinkActivated: link => page.messageWindow.openLink(link)
            onContentTapped: row => page.messageWindow.content.open(row)
            onAvatarTapped: row => page.messageWindow.content.openSender(row)
            onResendRequested: row => page.messageWindow.resend(row)
            onReeditRequested: row => page.messageWindow.actions.reedit(row)
        }

        ListView {
            id: list

            objectName: "messageList"
            anchors.fill: parent
            visible: page.header.exists
            // Only once sized: an unsized list would build a delegate for every loaded row.
            model: width > 0 && height > 0 ? page.messages : null
            verticalLayoutDirection: ListView.BottomToTop
            reuseItems: true
            // Rows beyond the view are made ahead once the user first scrolls: opening the
            // page makes only the rows it shows.
            property bool scrolled: false
            cacheBuffer: scrolled ? 600 : 0
            onMovingChanged: if (moving) scrolled = true
            boundsBehavior: Flickable.StopAtBounds

            // Distance from the newest end (the bottom) and what is left towards the oldest.
            readonly property real fromNewest: Math.max(0, originY + contentHeight - contentY - height)
            readonly property real towardsOldest: Math.max(0, contentY - originY)

            // Older history is asked for only when the user scrolls, never by the layout
            // settling, so a short conversation asks nothing at open.
            function reportScroll() {
                page.messageWindow.setDistanceFromNewest(fromNewest)
                if (moving && count > 0 && towardsOldest < 400)
                    page.messageWindow.loadHistory()
            }
            // Once the user has scrolled, each step of older history that has shown asks for
            // the next while the list still stands near its oldest end: a wheel held at the
            // top moves nothing, so no scroll would ask again.
            function askOlderAgain() {
                if (!scrolled || count === 0 || page.messageWindow.loadingHistory)
                    return
                forceLayout()
                if (towardsOldest < 400)
                    page.messageWindow.loadHistory()
            }
            Connections {
                target: page.messageWindow

                function onOlderRowsShown() {
                    list.askOlderAgain()
                }
            }
            onContentYChanged: {
                reportScroll()
                reportRows()
            }

            // Which rows are on screen, once a frame: a mentioning message that has been on
            // screen leaves the mention pill, and one that comes while the list shows older
            // rows raises it.
            function reportRows() {
                rowsReport.start()
            }
            // Once the list has laid its rows out, on the next turn of the event loop.
            Timer {
                id: rowsReport

                interval: 0
                onTriggered: list.reportRowsNow()
            }
            function reportRowsNow() {
                if (count === 0)
                    return
                const newest = rowAtEdge(true)
                const oldest = contentHeight <= height ? count - 1 : rowAtEdge(false)
                if (newest >= 0 && oldest >= 0)
                    page.messageWindow.showRows(newest, oldest)
            }
            // The row at the newest (bottom) or oldest (top) edge of the view; a few steps in
            // pass the space between rows.
            function rowAtEdge(newest: bool): int {
                for (let step = 1; step < 64; step += 8) {
                    const row = indexAt(width / 2, newest ? contentY + height - step : contentY + step)
                    if (row >= 0)
                        return row
                }
                return -1
            }
            onCountChanged: reportRows()
            onHeightChanged: reportRows()
            onContentHeightChanged: reportRows()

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
                    page.messageWindow.actions.openMenu(page, row.index, list.mapToGlobal(list.mapFromItem(null, scenePoint)))
            }
            function linkAt(scenePoint: point): string {
                const row = rowAt(scenePoint)
                return row ? row.linkAt(scenePoint) : ""
            }
            function onAvatar(scenePoint: point): bool {
                const row = rowAt(scenePoint)
                return row !== null && row.onAvatar(scenePoint)
            }

            TapHandler {
                enabled: !DesktopFlags.features
                acceptedButtons: Qt.LeftButton
                onLongPressed: list.openMenuAt(point.scenePosition)
            }
            // A tap on a sender's avatar opens the sender.
            TapHandler {
                objectName: "avatarTap"
                acceptedButtons: Qt.LeftButton
                onTapped: eventPoint => {
                    const row = list.rowAt(eventPoint.scenePosition)
                    if (row && row.onAvatar(eventPoint.scenePosition))
                        row.avatarTapped()
                }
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
            // handler of its own, on only over a link or an avatar.
            HoverHandler {
                enabled: linkHover.hovered && (list.linkAt(linkHover.point.scenePosition) !== ""
                                               || list.onAvatar(linkHover.point.scenePosition))
                cursorShape: Qt.PointingHandCursor
            }

            // A row takes its message as one value and the rest from the page's hub.
            delegate: MessageBubble {
                required row

                hub: rowHub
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
        // made as a bound component on Qt 6.4). Made the first time it shows, then kept.
        LatchedRepeater {
            shown: page.messageWindow.loadingHistory

            CircularSpinner {
                objectName: "historySpinner"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 17 * page.u
                visible: page.messageWindow.loadingHistory
                width: 36 * page.u
                height: width
                strokeWidth: 2
            }
        }

        // The two pills, each made the first time it shows, then kept.
        LatchedRepeater {
            shown: page.messageWindow.mentionCount > 0

            Rectangle {
                id: mentionPill

                objectName: "mentionPill"
                visible: page.messageWindow.mentionCount > 0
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
                    font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSmall, page.u, DesktopFlags.features)
                    textFormat: Text.PlainText
                    text: page.messageWindow.mentionCount
                          + I18n.t(page.messageWindow.mentionCount === 1 ? "message.remindMe.one" : "message.remindMe")
                }
                TapHandler { onTapped: page.messageWindow.openMentions() }
            }
        }

        LatchedRepeater {
            shown: page.messageWindow.newCount > 0

            Rectangle {
                id: newPill

                objectName: "newMessagePill"
                visible: page.messageWindow.newCount > 0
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
                    font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSmall, page.u, DesktopFlags.features)
                    textFormat: Text.PlainText
                    text: page.messageWindow.newCount
                }
                TapHandler { onTapped: page.scrollToNewest() }
            }
        }
    }

    // The desktop information panel beside the messages, while shown and stored.
    Item {
        id: infoPanel

        readonly property bool shown: page.info.shown

        objectName: "chatInfoPanel"
        anchors { right: parent.right; top: header.bottom; bottom: parent.bottom }
        width: shown ? 300 : 0

        Repeater {
            model: infoPanel.shown && page.info.controller ? [page.info.controller] : []

            // Loaded by its file once shown: named here, the panel's page and its switches
            // would bring in the controls' style and templates with every chat opened.
            Loader {
                required property ChatInfoController modelData

                height: infoPanel.height
                Component.onCompleted: setSource("qrc:/qt/qml/Vantorell/ChatInfo/ChatInfoPanel.qml",
                                                 { controller: modelData })
            }
        }
    }

    // The composer; the system conversation and a missing one keep only the bottom inset.
    Item {
        id: composerSpace

        readonly property ChatInput input: inputSlot.count > 0 ? inputSlot.itemAt(0) as ChatInput : null

        anchors { left: parent.left; right: infoPanel.left; bottom: parent.bottom }
        height: page.header.hasComposer && input ? input.implicitHeight : Rpx.bottomSafeHeight

        // Made once the page stands in its window: before that its unit is 0, and every size
        // in the composer would be worked out twice.
        LatchedRepeater {
            id: inputSlot

            shown: page.u > 0

            ChatInput {
                width: composerSpace.width
                visible: page.header.hasComposer
                composer: page.composer
                unit: page.u
                emojiPanel: panelLoaders.loaders ? panelLoaders.loaders.emoji : null
                morePanel: panelLoaders.loaders ? panelLoaders.loaders.more : null
                holdToTalk: panelLoaders.loaders ? panelLoaders.loaders.holdToTalk : null
            }
        }
    }

    // The panels' loaders, made the first time a panel or voice mode is wanted.
    LatchedRepeater {
        id: panelLoaders

        readonly property ComposerPanelLoaders loaders: count > 0 ? itemAt(0) as ComposerPanelLoaders : null

        readonly property ChatInput input: composerSpace.input

        shown: input !== null && (input.emojiOpen || input.moreOpen) || page.composer.voiceMode

        ComposerPanelLoaders {
            panels: page.panels
            unit: page.u
            panelWidth: panelLoaders.input ? panelLoaders.input.width : 0
            emojiOpen: panelLoaders.input !== null && panelLoaders.input.emojiOpen
            moreOpen: panelLoaders.input !== null && panelLoaders.input.moreOpen
            voiceMode: page.composer.voiceMode
        }
    }

    function scrollToNewest() {
        toNewest.stop()
        toNewest.from = list.contentY
        toNewest.to = list.originY + list.contentHeight - list.height
        toNewest.start()
        page.messageWindow.clearNewCount()
    }

    Component {
        id: mentionSheet

        MentionPanel {
            model: page.messageWindow.mentions
            unit: page.u
        }
    }

    Component {
        id: fileSheet

        FilePreviewSheet { unit: page.u }
    }

    Component {
        id: callRecordSheet

        GroupCallRecordSheet { unit: page.u }
    }

    Connections {
        target: page.messageWindow.content

        function onFilePreviewRequested(key, title, options) {
            Dialogs.showAppSheet(page, fileSheet, Theme.surface,
                                 { isScrollControlled: true, topRadius: 12,
                                   properties: { title: title, options: options } })
                .then(function(choice) {
                    if (choice === "local" || choice === "online")
                        page.messageWindow.content.openFileAs(key, choice)
                })
        }
        function onGroupCallRecordRequested(record) {
            const content = page.messageWindow.content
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
        target: page.info

        function onClearHistoryRequested() {
            page.sending.clearHistory(page)
        }
    }

    Connections {
        target: page.messageWindow

        function onMentionPanelRequested() {
            Dialogs.showAppSheet(page, mentionSheet, Theme.surface,
                                 { isScrollControlled: true, topRadius: 12 })
        }
    }

    Connections {
        target: page.composer

        function onMemberPickerRequested(model: MemberPickerModel) {
            const composer = page.composer
            Dialogs.showAppSheet(page, memberPicker, Theme.surface,
                                 { isScrollControlled: true, topRadius: 12,
                                   properties: { model: model } })
                .then(result => composer.finishMemberPicker(result === true))
        }
    }

    Connections {
        target: page.sending

        // After a send: straight to the newest row, which also works while the rows do not
        // fill the list yet.
        function onScrollToNewestRequested() {
            toNewest.stop()
            list.positionViewAtBeginning()
            page.messageWindow.clearNewCount()
        }
    }
}
