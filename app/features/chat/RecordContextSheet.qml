pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// The messages around one search result, with buttons that fetch older and newer ones. The
// result it was opened for stands on a grey band.
Item {
    id: sheet

    required property ChatRecordContext context
    required property real unit

    signal done(var result)

    width: parent ? parent.width : 400
    implicitHeight: (Window.window ? Window.window.height : 800) * 0.8

    Rectangle {
        id: titleRow

        width: parent.width
        height: 90 * sheet.unit
        color: Theme.surface

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 30 * sheet.unit
            anchors.right: closeText.left
            anchors.rightMargin: 20 * sheet.unit
            anchors.verticalCenter: parent.verticalCenter
            text: I18n.t("message.contextTitle")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textBody
            font.pixelSize: Theme.rpxFontSizeSubhead * sheet.unit
        }

        Text {
            id: closeText

            objectName: "recordContextClose"
            anchors.right: parent.right
            anchors.rightMargin: 30 * sheet.unit
            anchors.verticalCenter: parent.verticalCenter
            text: I18n.t("common.close")
            textFormat: Text.PlainText
            color: Theme.danger
            font.pixelSize: Theme.rpxFontSizeBody * sheet.unit

            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }

            TapHandler {
                onTapped: sheet.done(undefined)
            }
        }
    }

    Rectangle {
        id: rule

        anchors.top: titleRow.bottom
        width: parent.width
        height: 1
        color: Theme.dividerStrong
    }

    // "View more": disabled while a request runs.
    component MoreText: Text {
        id: more

        signal activated()

        text: I18n.t("message.viewMore")
        textFormat: Text.PlainText
        color: sheet.context.loading ? Theme.primaryDisabled : Theme.primary
        font.pixelSize: Theme.rpxFontSizeFootnote * sheet.unit

        HoverHandler {
            cursorShape: sheet.context.loading ? Qt.ArrowCursor : Qt.PointingHandCursor
        }

        TapHandler {
            enabled: !sheet.context.loading
            onTapped: more.activated()
        }
    }

    // The list stays short (a few pages of context), so it is one column in a flickable.
    Flickable {
        id: list

        objectName: "recordContextList"
        readonly property int count: rowsRepeater.count

        anchors.top: rule.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column

            width: list.width

            Item {
                width: parent.width
                height: 72 * sheet.unit

                MoreText {
                    objectName: "recordContextOlder"
                    anchors.centerIn: parent
                    onActivated: sheet.context.loadOlder()
                }
            }

            Repeater {
                id: rowsRepeater

                model: sheet.context.rows

                delegate: RecordBubble {
                    width: column.width
                    unit: sheet.unit
                    highlighted: msgId !== "" && msgId === sheet.context.anchor
                }
            }

            Item {
                width: parent.width
                height: 72 * sheet.unit

                MoreText {
                    objectName: "recordContextNewer"
                    anchors.centerIn: parent
                    onActivated: sheet.context.loadNewer()
                }
            }

            Item {
                width: parent.width
                height: sheet.context.loading ? 60 * sheet.unit : 0

                CircularSpinner {
                    anchors.centerIn: parent
                    visible: sheet.context.loading
                    width: 32 * sheet.unit
                    height: width
                    strokeWidth: 2
                }
            }
        }
    }
}
