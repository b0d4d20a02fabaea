import QtQuick
import Vantorell.Chat
import Vantorell.ChatPanels

// The composer's emoji, more and hold-to-talk panels and the recording overlay, each built the
// first time it is needed and kept afterwards: opening a chat pays nothing for them. Not a
// bound file, because Qt 6.4's Loader cannot make bound components; the components read the
// root by id.
Item {
    id: loaders

    required property ComposerPanels panels
    required property real unit
    required property real panelWidth
    required property bool emojiOpen
    required property bool moreOpen
    required property bool voiceMode

    readonly property Item emoji: emojiLoader.item as Item
    readonly property Item more: moreLoader.item as Item
    readonly property Item holdToTalk: holdLoader.item as Item

    // qmllint disable unqualified
    Loader {
        id: emojiLoader

        property bool wanted: false
        visible: false
        active: wanted || loaders.emojiOpen
        onLoaded: wanted = true
        sourceComponent: EmojiPanel {
            width: loaders.panelWidth
            controller: loaders.panels.emoji
            unit: loaders.unit
        }
    }
    Loader {
        id: moreLoader

        property bool wanted: false
        visible: false
        active: wanted || loaders.moreOpen
        onLoaded: wanted = true
        sourceComponent: MorePanel {
            width: loaders.panelWidth
            controller: loaders.panels.more
            unit: loaders.unit
        }
    }
    Loader {
        id: holdLoader

        property bool wanted: false
        visible: false
        active: wanted || loaders.voiceMode
        onLoaded: wanted = true
        sourceComponent: HoldToTalkButton {
            controller: loaders.panels.voice
            unit: loaders.unit
        }
    }
    // Over the whole window while a clip records; it puts itself on the window's overlay.
    // Recording starts from hold to talk, so it comes with that button.
    Loader {
        active: holdLoader.active
        sourceComponent: VoiceRecordOverlay {
            controller: loaders.panels.voice
        }
    }
    // qmllint enable unqualified
}
