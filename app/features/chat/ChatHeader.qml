pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// The chat page's bar: back button with the unread badge fixed at entry, the title (with
// the peer's presence dot) and the "more" button; inside the desktop frame no back button,
// the title on the left and the desktop actions on the right.
Rectangle {
    id: bar

    required property ChatHeaderController controller
    required property real unit

    readonly property bool embedded: controller.embedded
    readonly property bool system: controller.kind === 2

    height: Rpx.statusBarHeight + 100 * unit
    color: Theme.navBarBackground

    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: Theme.navBarBorderWidth
        color: Theme.navBarBorder
    }

    Item {
        id: row

        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 100 * bar.unit

        Item {
            id: back

            objectName: "chatBack"
            visible: !bar.embedded
            width: bar.embedded ? 0 : 56
            height: parent.height

            KitIcon {
                anchors.centerIn: parent
                name: "back"
                size: 18
                color: Theme.navBarForeground
            }
            // Made only with a count to show: its small type is a font of its own to load.
            Repeater {
                model: bar.controller.backBadge !== "" ? 1 : 0

                Rectangle {
                    objectName: "chatBackBadge"
                    anchors { top: parent.top; topMargin: 6; right: parent.right; rightMargin: 4 }
                    height: 16
                    width: Math.max(16, badgeText.implicitWidth + 8)
                    radius: Theme.radiusLarge
                    color: Theme.error
                    Text {
                        id: badgeText

                        anchors.centerIn: parent
                        color: Theme.textInverse
                        font.pixelSize: 10
                        textFormat: Text.PlainText
                        text: bar.controller.backBadge
                    }
                }
            }
            TapHandler { onTapped: bar.controller.goBack() }
        }

        Row {
            id: titleRow

            // Room left for the title between the two sides.
            readonly property real room: row.width - back.width - side.width
                                         - (bar.embedded ? 28 * bar.unit : 0)
                                         - (bar.controller.online ? 12 : 0)

            anchors.verticalCenter: parent.verticalCenter
            x: bar.embedded ? 28 * bar.unit
                            : Math.max(back.width, (row.width - width) / 2)
            spacing: 4

            Rectangle {
                visible: bar.controller.online
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: Theme.radiusSmall
                color: Theme.secondary
            }
            Text {
                id: title

                objectName: "chatTitle"
                width: Math.min(implicitWidth, Math.max(0, titleRow.room))
                text: bar.controller.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.fontSizeTitle
                font.weight: Font.DemiBold
                color: Theme.textBody
            }
        }

        Row {
            id: side

            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            height: parent.height

            // Phone-style page, or the system conversation: one slot for "more".
            Item {
                visible: !bar.embedded || bar.system
                width: visible ? 56 : 0
                height: parent.height

                // Made only where it shows: the desktop header has its own "more".
                LatchedRepeater {
                    shown: !bar.system && !bar.embedded

                    NavAction {
                        objectName: "chatMore"
                        anchors.centerIn: parent
                        visible: !bar.system
                        glyph: "more"
                        tip: I18n.t("message.info")
                        unit: bar.unit
                        onClicked: bar.controller.openDetail()
                    }
                }
            }

            // The desktop actions, made only in the desktop frame.
            LatchedRepeater {
                shown: bar.embedded && !bar.system

                Row {
                    visible: bar.embedded && !bar.system
                    height: side.height
                    spacing: 8 * bar.unit

                    NavAction {
                        objectName: "chatNavRecord"
                        glyph: "search"
                        tip: I18n.t("chat.searchMsg")
                        unit: bar.unit
                        onClicked: bar.controller.openRecordSearch()
                    }
                    NavAction {
                        id: callButton

                        objectName: "chatNavCall"
                        visible: bar.controller.showCallButton
                        glyph: "video"
                        tip: I18n.t("common.webrtc")
                        unit: bar.unit
                        onClicked: {
                            if (!bar.controller.mayOpenCallMenu())
                                return
                            const controller = bar.controller
                            Dialogs.showAppMenu(bar, Dialogs.appMenuPosition(bar, callButton, 6),
                                                controller.callMenu())
                                .then(function(value) {
                                    if (value !== undefined && controller)
                                        controller.chooseCall(value)
                                })
                        }
                    }
                    NavAction {
                        objectName: "chatNavMore"
                        glyph: "more"
                        tip: I18n.t("message.info")
                        unit: bar.unit
                        onClicked: bar.controller.toggleInfoPanel()
                    }
                    Item { width: 16 * bar.unit; height: 1 }
                }
            }
        }
    }
}
