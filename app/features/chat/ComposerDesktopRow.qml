pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// The composer's desktop box: the field over its tool row, the send button beside it. Keeps
// room for the field and the hold-to-talk button.
ComposerLayout {
    id: layout

    required property ChatInput input

    width: layout.input.width
    height: desktopRow.height + 20 * layout.input.u
    fieldPlace: Qt.rect(desktopRow.x + desktopBox.x + desktopFieldPlace.x,
                        desktopRow.y + desktopBox.y + desktopFieldPlace.y,
                        desktopFieldPlace.width, desktopFieldPlace.height)
    voicePlace: Qt.rect(desktopRow.x + desktopBox.x + desktopVoicePlace.x,
                        desktopRow.y + desktopBox.y + desktopVoicePlace.y,
                        desktopVoicePlace.width, desktopVoicePlace.height)

    // Desktop: the white box with the field over its tool row, the send button beside.
    Row {
        id: desktopRow

        x: 20 * layout.input.u
        y: 10 * layout.input.u
        width: parent.width - 40 * layout.input.u
        spacing: 16 * layout.input.u
        height: layout.input.composer.voiceMode ? 90 * layout.input.u : desktopBox.height

        Rectangle {
            id: desktopBox

            width: desktopRow.width - desktopRow.spacing - desktopSend.width
            height: layout.input.composer.voiceMode ? 90 * layout.input.u : Math.max(150 * layout.input.u, desktopFieldPlace.height + tools.height + 16 * layout.input.u)
            radius: Theme.rpxRadiusMedium * layout.input.u
            color: Theme.surface
            border.color: Theme.border
            border.width: 1

            Item {
                id: desktopFieldPlace

                visible: !layout.input.composer.voiceMode
                x: 8 * layout.input.u
                y: 8 * layout.input.u
                width: parent.width - 16 * layout.input.u
                height: layout.input.fieldHeight
            }
            Item {
                id: desktopVoicePlace

                visible: layout.input.composer.voiceMode
                // Beside the keyboard button at the right edge (60 units wide).
                anchors {
                    left: parent.left; right: parent.right; top: parent.top; bottom: parent.bottom
                    margins: 8 * layout.input.u; rightMargin: 68 * layout.input.u
                }
            }
            // Made the first time voice mode is on, then kept.
            LatchedRepeater {
                shown: layout.input.composer.voiceMode

                ComposerIconButton {
                    objectName: "desktopVoiceBack"
                    visible: layout.input.composer.voiceMode
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    unit: layout.input.u
                    icon: "keyboard"
                    onTapped: layout.input.composer.toggleVoice()
                }
            }
            Row {
                id: tools

                visible: !layout.input.composer.voiceMode
                x: 8 * layout.input.u
                anchors.bottom: parent.bottom
                height: 70 * layout.input.u
                ComposerIconButton {
                    objectName: "desktopEmoji"
                    unit: layout.input.u
                    icon: "emoji"
                    onTapped: layout.input.composer.toggleEmoji()
                }
                ComposerIconButton {
                    objectName: "desktopMore"
                    unit: layout.input.u
                    icon: "addCircle"
                    onTapped: layout.input.composer.toggleMore()
                }
                // Only in a group, made there.
                LatchedRepeater {
                    shown: layout.input.composer.isGroup

                    ComposerIconButton {
                        objectName: "desktopMention"
                        visible: layout.input.composer.isGroup
                        unit: layout.input.u
                        icon: "at"
                        onTapped: layout.input.composer.openMemberPicker()
                    }
                }
                ComposerIconButton {
                    objectName: "desktopVoice"
                    unit: layout.input.u
                    icon: "mic"
                    onTapped: layout.input.composer.toggleVoice()
                }
            }
        }
        Item {
            width: desktopSend.width
            height: parent.height
            SendPill {
                id: desktopSend

                objectName: "desktopSend"
                anchors.bottom: parent.bottom
                enabled: layout.input.composer.hasText && !layout.input.composer.voiceMode
                unit: layout.input.u
                onTapped: layout.input.composer.send()
            }
        }
    }
}
