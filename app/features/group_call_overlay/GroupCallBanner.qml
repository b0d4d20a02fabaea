import QtQuick
import Vantorell.Ui
import Vantorell.GroupCallOverlay

// The group-call invitation card across the top of the window: the group, who started the
// call, ignore and join. A tap anywhere else on the card joins too. The card fades and grows
// from its top edge when it comes, goes or gives way to another invitation. Under the desktop
// frame the card stands at the foot of the conversation list instead, its buttons on a line of
// their own, so it never covers a chat's header, its group-call bar or the list's search box.
Item {
    id: banner

    // The desktop frame's rail and list column (60 and 300 wide), and the room kept under the
    // card for a call's pill.
    readonly property bool framed: DesktopFlags.frameCount > 0
    readonly property real pillRoom: 52 + margin

    required property GroupCallBannerController controller

    // The texts of the card on screen, kept while it fades out.
    property string shownKey: ""
    property string shownTitle: ""
    property string shownHint: ""

    readonly property real margin: 12
    readonly property int transition: 220

    function follow() {
        if (banner.controller.shown) {
            const other = banner.shownKey !== banner.controller.cardKey
            const entering = !card.visible || leave.running
            banner.shownKey = banner.controller.cardKey
            banner.shownTitle = banner.controller.title
            banner.shownHint = banner.controller.hint
            if (entering || other) {
                leave.stop()
                enter.restart()
            }
        } else if (card.visible && !leave.running) {
            banner.shownKey = ""
            enter.stop()
            leave.restart()
        }
    }

    // Ignore and join, beside the texts or on a line of their own.
    component Actions: Row {
        id: actions

        signal ignoreClicked()
        signal joinClicked()

        spacing: 12

        Text {
            objectName: "groupCallBannerIgnore"
            anchors.verticalCenter: parent.verticalCenter
            text: I18n.t("group.callLiveIgnore")
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeBody
            leftPadding: 8
            rightPadding: 8
            topPadding: 8
            bottomPadding: 8

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: actions.ignoreClicked()
            }
        }

        Rectangle {
            objectName: "groupCallBannerJoin"
            anchors.verticalCenter: parent.verticalCenter
            width: joinLabel.implicitWidth + 32
            height: 34
            radius: height / 2
            color: joinArea.pressed ? Theme.primaryPressed : Theme.primary

            Text {
                id: joinLabel

                anchors.centerIn: parent
                text: I18n.t("group.callLiveJoin")
                textFormat: Text.PlainText
                color: Theme.textInverse
                font.pixelSize: Theme.fontSizeBody
                font.weight: Font.Medium
            }

            MouseArea {
                id: joinArea

                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: actions.joinClicked()
            }
        }
    }

    Component.onCompleted: follow()

    Connections {
        target: banner.controller

        function onChanged() {
            banner.follow()
        }
    }

    Item {
        id: card

        objectName: "groupCallBanner"
        x: banner.framed ? 60 + banner.margin : banner.margin
        y: banner.framed ? banner.height - height - banner.margin - banner.pillRoom
                         : Rpx.statusBarHeight + banner.margin
        width: banner.framed ? Math.min(300 - 2 * banner.margin, banner.width - x - banner.margin)
                             : banner.width - 2 * banner.margin
        height: content.height + 2 * 14
        visible: false
        opacity: 0
        transformOrigin: Item.Top

        ElevationShadow {
            anchors.fill: parent
            radius: box.radius
            elevation: 8
        }

        Rectangle {
            id: box

            anchors.fill: parent
            radius: Theme.radiusXLarge
            color: Theme.surface
        }

        // The card's own taps join; its buttons above take theirs first.
        MouseArea {
            objectName: "groupCallBannerCard"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: banner.controller.join()
        }

        Column {
            id: content

            x: 14
            y: 14
            width: card.width - 28
            spacing: 8

            Row {
                id: top

                width: parent.width
                spacing: 12

                Rectangle {
                    id: icon

                    anchors.verticalCenter: parent.verticalCenter
                    width: 44
                    height: 44
                    radius: width / 2
                    color: Theme.primary

                    KitIcon {
                        anchors.centerIn: parent
                        name: "call"
                        size: 24
                        color: Theme.callIcon
                    }
                }

                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: top.width - icon.width - (inline.visible ? inline.width + top.spacing : 0)
                           - top.spacing
                    spacing: 2

                    Text {
                        objectName: "groupCallBannerTitle"
                        width: parent.width
                        text: banner.shownTitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.text
                        font.pixelSize: Theme.fontSizeLarge
                        font.weight: Font.Medium
                    }
                    Text {
                        objectName: "groupCallBannerHint"
                        width: parent.width
                        text: banner.shownHint
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        // German and French need up to four lines beside their wider buttons at
                        // 420; the card grows with it.
                        maximumLineCount: 4
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSizeFootnote
                    }
                }

                Actions {
                    id: inline

                    anchors.verticalCenter: parent.verticalCenter
                    visible: !banner.framed
                    onIgnoreClicked: banner.controller.ignore()
                    onJoinClicked: banner.controller.join()
                }
            }

            Actions {
                anchors.right: parent.right
                visible: banner.framed
                onIgnoreClicked: banner.controller.ignore()
                onJoinClicked: banner.controller.join()
            }
        }

        ParallelAnimation {
            id: enter

            PropertyAction { target: card; property: "visible"; value: true }
            NumberAnimation {
                target: card; property: "opacity"; from: 0; to: 1; duration: banner.transition
            }
            NumberAnimation {
                target: card; property: "scale"; from: 0.9; to: 1; duration: banner.transition
                easing.type: Easing.OutCubic
            }
        }

        SequentialAnimation {
            id: leave

            ParallelAnimation {
                NumberAnimation {
                    target: card; property: "opacity"; to: 0; duration: banner.transition
                }
                NumberAnimation {
                    target: card; property: "scale"; to: 0.9; duration: banner.transition
                    easing.type: Easing.InCubic
                }
            }
            PropertyAction { target: card; property: "visible"; value: false }
        }
    }
}
