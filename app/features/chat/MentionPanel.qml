pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// The sheet of messages that mention the user, newest first; read-only.
Item {
    id: panel

    required property MentionListModel model
    required property real unit

    signal done(var result)

    implicitHeight: (Window.window ? Window.window.height : 800) * 0.7
    width: parent ? parent.width : 400

    Item {
        id: head

        width: parent.width
        height: 90 * panel.unit
        Text {
            x: 30 * panel.unit
            anchors.verticalCenter: parent.verticalCenter
            text: I18n.t("message.detail")
            color: Theme.textBody
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSubhead, panel.unit, DesktopFlags.features)
        }
        Text {
            objectName: "mentionClose"
            anchors { right: parent.right; rightMargin: 30 * panel.unit; verticalCenter: parent.verticalCenter }
            text: I18n.t("common.close")
            color: Theme.error
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, panel.unit, DesktopFlags.features)
            TapHandler { onTapped: panel.done(undefined) }
        }
    }

    Item {
        anchors { left: parent.left; right: parent.right; top: head.bottom; bottom: parent.bottom; bottomMargin: Rpx.bottomSafeHeight }

        CircularSpinner {
            anchors.centerIn: parent
            visible: panel.model.loading
            width: 48 * panel.unit
            height: width
        }
        Text {
            objectName: "mentionEmpty"
            anchors.centerIn: parent
            visible: !panel.model.loading && panel.model.count === 0
            text: panel.model.failed ? I18n.t("common.loadFailed") : I18n.t("common.noData")
            color: Theme.textSecondary
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeFootnote, panel.unit, DesktopFlags.features)
        }
        ListView {
            objectName: "mentionList"
            anchors.fill: parent
            clip: true
            model: panel.model
            delegate: Item {
                id: entry

                required property string senderName
                required property string time
                required property string preview

                width: ListView.view.width
                height: lines.height + 36 * panel.unit
                Column {
                    id: lines

                    x: 30 * panel.unit
                    y: 18 * panel.unit
                    width: parent.width - 60 * panel.unit
                    spacing: 8 * panel.unit
                    Item {
                        width: parent.width
                        height: name.implicitHeight
                        Text {
                            id: name

                            width: parent.width - when.implicitWidth - 16
                            text: entry.senderName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.textBody
                            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeFootnote, panel.unit, DesktopFlags.features)
                        }
                        Text {
                            id: when

                            anchors.right: parent.right
                            text: entry.time
                            textFormat: Text.PlainText
                            color: Theme.textSecondary
                            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeCaption, panel.unit, DesktopFlags.features)
                        }
                    }
                    Text {
                        width: parent.width
                        text: entry.preview
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: Theme.textMuted
                        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeFootnote, panel.unit, DesktopFlags.features)
                    }
                }
            }
        }
    }
}
