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

    // Each panel is made the first time it is wanted and kept: a latch set here rather than a
    // binding on the loader, which would loop when loading flips its own input.
    function build() {
        if (emojiOpen)
            emojiLoader.active = true;
        if (moreOpen)
            moreLoader.active = true;
        if (voiceMode)
            holdLoader.active = true;
    }
    onEmojiOpenChanged: build()
    onMoreOpenChanged: build()
    onVoiceModeChanged: build()
    Component.onCompleted: build()

    // qmllint disable unqualified
    Loader {
        id: emojiLoader

        visible: false
        active: false
        sourceComponent: EmojiPanel {
            width: loaders.panelWidth
            controller: loaders.panels.emoji
            unit: loaders.unit
        }
    }
    Loader {
        id: moreLoader

        visible: false
        active: false
        sourceComponent: MorePanel {
            width: loaders.panelWidth
            controller: loaders.panels.more
            unit: loaders.unit
        }
    }
    Loader {
        id: holdLoader

        visible: false
        active: false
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
