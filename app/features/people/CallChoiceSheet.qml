pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui

// Voice or video call from a profile card: answers false for voice, true for video and
// nothing for cancel.
Column {
    id: callColumn

    signal done(var result)

    width: 500
    Repeater {
        model: [
            { key: "message.voiceCall", result: false, color: Theme.textBody },
            { key: "message.videoCall", result: true, color: Theme.textBody },
            { key: "user.cancel", result: null, color: Theme.error }
        ]

        Rectangle {
            id: callRow

            required property var modelData
            required property int index

            objectName: "callChoice" + index
            width: callColumn.width
            height: 100 * Rpx.unit
            color: callHover.hovered ? Theme.surfaceSubtle : Theme.surface

            Text {
                anchors.centerIn: parent
                text: I18n.t(callRow.modelData.key)
                textFormat: Text.PlainText
                font.pixelSize: Theme.rpxFontSizeSubhead * Rpx.unit
                color: callRow.modelData.color
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.divider
                visible: callRow.index < 2
            }

            HoverHandler {
                id: callHover

                cursorShape: Qt.PointingHandCursor
            }

            TapHandler {
                onTapped: callColumn.done(callRow.modelData.result === null
                                          ? undefined : callRow.modelData.result)
            }
        }
    }
}
