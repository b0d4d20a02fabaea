pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// The composer's desktop box: the field over its tool row, the send button beside it. Keeps
// room for the field and the hold-to-talk button.
ComposerLayout {
    id: layout

    required property ChatInput input
    readonly property real u: input.u
    readonly property bool voiceMode: input.composer.voiceMode

    width: input.width
    height: desktopBox.height + 20 * u
    // Both sit 8 units inside the box, whose corner is at (20, 10) units: plain sums rather
    // than a chain of items to map through.
    fieldX: 28 * u
    fieldY: 18 * u
    fieldWidth: desktopBox.width - 16 * u
    // Beside the keyboard button at the box's right edge (60 units wide).
    voiceX: 28 * u
    voiceY: 18 * u
    voiceWidth: desktopBox.width - 76 * u
    voiceHeight: desktopBox.height - 16 * u

    // Desktop: the white box with the field over its tool row, the send button beside.
    Rectangle {
        id: desktopBox

        x: 20 * layout.u
        y: 10 * layout.u
        width: layout.width - 56 * layout.u - desktopSend.width
        height: layout.voiceMode ? 90 * layout.u : Math.max(150 * layout.u, layout.input.fieldHeight + 86 * layout.u)
        radius: Theme.rpxRadiusMedium * layout.u
        color: Theme.surface
        border.color: Theme.border
        border.width: 1

        // Made the first time voice mode is on, then kept.
        LatchedRepeater {
            shown: layout.voiceMode

            ComposerIconButton {
                objectName: "desktopVoiceBack"
                visible: layout.voiceMode
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                unit: layout.u
                icon: "keyboard"
                onTapped: layout.input.composer.toggleVoice()
            }
        }
        Row {
            id: tools

            visible: !layout.voiceMode
            x: 8 * layout.u
            anchors.bottom: parent.bottom
            height: 70 * layout.u
            ComposerIconButton {
                objectName: "desktopEmoji"
                unit: layout.u
                icon: "emoji"
                onTapped: layout.input.composer.toggleEmoji()
            }
            ComposerIconButton {
                objectName: "desktopMore"
                unit: layout.u
                icon: "addCircle"
                onTapped: layout.input.composer.toggleMore()
            }
            // Only in a group, made there.
            LatchedRepeater {
                shown: layout.input.composer.isGroup

                ComposerIconButton {
                    objectName: "desktopMention"
                    visible: layout.input.composer.isGroup
                    unit: layout.u
                    icon: "at"
                    onTapped: layout.input.composer.openMemberPicker()
                }
            }
            ComposerIconButton {
                objectName: "desktopVoice"
                unit: layout.u
                icon: "mic"
                onTapped: layout.input.composer.toggleVoice()
            }
        }
    }
    // At the box's bottom right, 16 units from it.
    SendPill {
        id: desktopSend

        objectName: "desktopSend"
        x: layout.width - 20 * layout.u - width
        y: desktopBox.y + desktopBox.height - height
        enabled: layout.input.composer.hasText && !layout.voiceMode
        unit: layout.u
        onTapped: layout.input.composer.send()
    }
}
