pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.Chat

// One conversation's history searched on the server: a type tab bar (or the keyword bar in
// search mode), ten results a page with a pager under them. Each result is a read-only
// bubble; in search mode it also opens the messages around it.
Rectangle {
    id: page

    required property ChatRecordController controller
    // The route's arguments; the controller already serves this conversation.
    property string conversationId: ""
    property int isGroup: 0

    // Phone-sized on a wide desktop window, as the chat page is.
    readonly property real u: DesktopFlags.features ? Math.min(Rpx.unit, 500 / 750) : Rpx.unit

    color: Theme.pageBackground

    // Looks the conversation up once the page has settled.
    Timer {
        interval: 0
        running: true
        onTriggered: if (page.controller) page.controller.start()
    }

    Component {
        id: contextSheet

        RecordContextSheet { unit: page.u }
    }

    Component {
        id: fileSheet

        FilePreviewSheet { unit: page.u }
    }

    Connections {
        target: page.controller.content

        function onFilePreviewRequested(key, title, options) {
            const content = page.controller.content
            Dialogs.showAppSheet(page, fileSheet, Theme.surface,
                                 { isScrollControlled: true, topRadius: 12,
                                   properties: { title: title, options: options } })
                .then(function(choice) {
                    if (choice === "local" || choice === "online")
                        content.openFileAs(key, choice)
                })
        }
    }

    Rectangle {
        id: bar

        width: parent.width
        height: Rpx.statusBarHeight + Rpx.customBarHeight
        color: Theme.pageBackground

        Rectangle {
            objectName: "recordBack"
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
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
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 2 * 56)
            text: I18n.t("chat.messageRecord")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.fontSizeTitle
            font.weight: Font.DemiBold
            color: Theme.text
        }

        Rectangle {
            id: recordSearchToggle

            objectName: "recordSearchToggle"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: Theme.radiusSmall
            color: toggleHover.hovered ? Theme.hoverOverlay : "transparent"

            KitIcon {
                anchors.centerIn: parent
                name: page.controller.searchMode ? "close" : "search"
                size: 20
            }

            HoverTip {
                target: recordSearchToggle
                text: page.controller.searchMode ? I18n.t("common.close") : I18n.t("common.search")
                shown: toggleHover.hovered
            }

            HoverHandler {
                id: toggleHover

                cursorShape: Qt.PointingHandCursor
            }

            TapHandler {
                onTapped: page.controller.toggleSearch()
            }
        }
    }

    Row {
        id: tabs

        anchors.top: bar.bottom
        width: parent.width
        height: 88 * page.u
        visible: !page.controller.searchMode

        Repeater {
            model: page.controller.tabs

            Rectangle {
                id: tab

                required property var modelData
                readonly property bool current: page.controller.type === modelData.value

                objectName: "recordTab_" + modelData.value
                width: tabs.width / 5
                height: tabs.height
                color: Theme.surface

                Text {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 8)
                    text: I18n.t(tab.modelData.label)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.u, DesktopFlags.features)
                    font.weight: tab.current ? Font.DemiBold : Font.Normal
                    color: tab.current ? Theme.primary : Theme.textSecondary
                }

                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }

                TapHandler {
                    onTapped: page.controller.selectTab(tab.modelData.value)
                }
            }
        }
    }

    Connections {
        target: page.controller

        // The keyword bar: focused when it shows, emptied when search mode ends.
        function onStateChanged() {
            if (page.controller.searchMode === searchBar.visible)
                return
            searchBar.visible = page.controller.searchMode
            if (searchBar.visible)
                field.forceActiveFocus()
            else
                field.clear()
        }

        function onContextReady(context) {
            const c = page.controller
            Dialogs.showAppSheet(page, contextSheet, Theme.surfaceMuted,
                                 { isScrollControlled: true, topRadius: 12,
                                   properties: { context: context } })
                .then(function() { c.closeContext(context) })
        }
    }

    Rectangle {
        id: searchBar

        anchors.top: bar.bottom
        width: parent.width
        height: 88 * page.u
        visible: false
        color: Theme.surface

        Item {
            anchors.fill: parent

            KitIcon {
                id: searchIcon

                anchors.left: parent.left
                anchors.leftMargin: 30 * page.u
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 18
                color: Theme.textSecondary
            }

            TextField {
                id: field

                objectName: "recordKeywordField"
                anchors.left: searchIcon.right
                anchors.leftMargin: 16 * page.u
                anchors.right: searchButton.left
                anchors.rightMargin: 20 * page.u
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: I18n.t("common.keywords")
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.u, DesktopFlags.features)
                background: null
                EnterKey.type: Qt.EnterKeySearch
                onAccepted: page.controller.search(text)
            }

            Rectangle {
                id: searchButton

                objectName: "recordSearchButton"
                anchors.right: parent.right
                anchors.rightMargin: 30 * page.u
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(120 * page.u, searchLabel.implicitWidth + 40 * page.u)
                height: 60 * page.u
                radius: 6 * page.u
                color: Theme.primary

                Text {
                    id: searchLabel

                    anchors.centerIn: parent
                    text: I18n.t("common.search")
                    textFormat: Text.PlainText
                    color: Theme.textInverse
                    font.pixelSize: Theme.typeSize(Theme.rpxFontSizeFootnote, page.u, DesktopFlags.features)
                }

                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }

                TapHandler {
                    onTapped: page.controller.search(field.text)
                }
            }
        }
    }

    Rectangle {
        id: rule

        anchors.top: tabs.bottom
        width: parent.width
        height: 1
        color: Theme.dividerStrong
    }

    ListView {
        id: list

        objectName: "recordList"
        anchors.top: rule.bottom
        anchors.bottom: pager.top
        width: parent.width
        clip: true
        visible: !page.controller.loading
        model: page.controller.results
        boundsBehavior: Flickable.StopAtBounds

        delegate: RecordBubble {
            id: result

            unit: page.u
            circleAvatar: page.controller.circleAvatar
            playingVoice: page.controller.content.playingVoice
            contextLink: page.controller.searchMode
            onContentTapped: page.controller.openContent(result.index)
            onContextRequested: page.controller.openContext(result.index)
            onLinkActivated: link => page.controller.openLink(link)
        }
    }

    CircularSpinner {
        anchors.centerIn: list
        visible: page.controller.loading
        width: 36
        height: 36
        strokeWidth: 2
    }

    Text {
        objectName: "recordEmpty"
        anchors.centerIn: list
        visible: !page.controller.loading && list.count === 0
        text: I18n.t("common.none")
        textFormat: Text.PlainText
        color: Theme.textSecondary
        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeFootnote, page.u, DesktopFlags.features)
    }

    Rectangle {
        id: pager

        anchors.bottom: parent.bottom
        width: parent.width
        height: 96 * page.u
        color: Theme.surface

        Row {
            anchors.centerIn: parent
            spacing: 40 * page.u

            component PagerArrow: Text {
                id: arrow

                property bool active: false

                signal activated()

                width: 60 * page.u
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                font.pixelSize: 44 * page.u
                color: active ? Theme.textBody : Theme.controlBorder

                HoverHandler {
                    cursorShape: arrow.active ? Qt.PointingHandCursor : Qt.ArrowCursor
                }

                TapHandler {
                    enabled: arrow.active
                    onTapped: arrow.activated()
                }
            }

            PagerArrow {
                objectName: "recordPrevious"
                anchors.verticalCenter: parent.verticalCenter
                text: "‹"
                active: page.controller.canPrevious
                onActivated: page.controller.previousPage()
            }

            Text {
                objectName: "recordPager"
                anchors.verticalCenter: parent.verticalCenter
                text: page.controller.pagerText
                textFormat: Text.PlainText
                color: Theme.textBody
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.u, DesktopFlags.features)
            }

            PagerArrow {
                objectName: "recordNext"
                anchors.verticalCenter: parent.verticalCenter
                text: "›"
                active: page.controller.canNext
                onActivated: page.controller.nextPage()
            }
        }
    }
}
