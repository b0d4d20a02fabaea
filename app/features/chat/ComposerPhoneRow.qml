pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Chat

// The composer's phone row: voice toggle, field, mention, emoji, and send or more, aligned to
// its bottom edge. Keeps room for the field and the hold-to-talk button.
ComposerLayout {
    id: layout

    required property ChatInput input

    width: layout.input.width
    height: phoneRow.height + 20 * layout.input.u
    fieldX: phoneRow.x + phoneField.x
    fieldY: phoneRow.y + phoneField.y
    fieldWidth: phoneField.width
    voiceX: fieldX
    voiceY: fieldY
    voiceWidth: fieldWidth
    voiceHeight: phoneField.height

    // Phone: one row aligned to its bottom edge.
    Row {
        id: phoneRow

        x: 10 * layout.input.u
        y: 10 * layout.input.u
        width: parent.width - 20 * layout.input.u
        height: Math.max(70 * layout.input.u, phoneField.height)
        spacing: 4 * layout.input.u

        ComposerIconButton {
            objectName: "voiceToggle"
            anchors.bottom: parent.bottom
            unit: layout.input.u
            icon: layout.input.composer.voiceMode ? "keyboard" : "mic"
            onTapped: layout.input.composer.toggleVoice()
        }
        Item {
            id: phoneField

            anchors.bottom: parent.bottom
            width: phoneRow.width - x - phoneRow.spacing - trailing.width
            height: layout.input.composer.voiceMode ? 70 * layout.input.u : Math.max(70 * layout.input.u, layout.input.fieldHeight)
        }
        Row {
            id: trailing

            anchors.bottom: parent.bottom
            spacing: 4 * layout.input.u

            // In a group while the field has the focus; made the first time it shows.
            LatchedRepeater {
                id: mentionSlot

                shown: layout.input.composer.isGroup && layout.input.fieldFocused && !layout.input.composer.voiceMode

                ComposerIconButton {
                    objectName: "mentionButton"
                    visible: mentionSlot.shown
                    unit: layout.input.u
                    icon: "at"
                    onTapped: layout.input.composer.openMemberPicker()
                }
            }
            ComposerIconButton {
                objectName: "emojiToggle"
                unit: layout.input.u
                icon: layout.input.emojiOpen ? "keyboard" : "emoji"
                onTapped: layout.input.composer.toggleEmoji()
            }
            // More, or send once there is text; the send button is made the first time
            // there is text to send.
            Item {
                id: trailingEnd

                readonly property bool sending: layout.input.composer.hasText && !layout.input.composer.voiceMode
                width: sending ? (sendSlot.count > 0 ? sendSlot.itemAt(0).width : 0) : moreButton.width
                height: 70 * layout.input.u
                ComposerIconButton {
                    id: moreButton

                    objectName: "moreToggle"
                    visible: !trailingEnd.sending
                    unit: layout.input.u
                    icon: layout.input.moreOpen ? "keyboard" : "addCircle"
                    onTapped: layout.input.composer.toggleMore()
                }
                LatchedRepeater {
                    id: sendSlot

                    shown: trailingEnd.sending

                    SendPill {
                        visible: trailingEnd.sending
                        unit: layout.input.u
                        onTapped: layout.input.composer.send()
                    }
                }
            }
        }
    }
}
