import QtQuick
import Vantorell.ChatPanels

// The composer's emoji, more and hold-to-talk panels and the recording overlay, each built the
// first time it is needed and kept afterwards: opening a chat pays nothing for them. Each is
// loaded by its file with its properties handed over (bindings where they must follow), as
// Qt 6.4's Loader cannot make bound components.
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

    readonly property string panelsModule: "qrc:/qt/qml/Vantorell/ChatPanels/"

    // Each panel is made the first time it is wanted and kept: a latch set here rather than a
    // binding on the loader, which would loop when loading flips its own input.
    function build() {
        if (emojiOpen && !emojiLoader.item)
            emojiLoader.setSource(panelsModule + "EmojiPanel.qml", {
                controller: panels.emoji,
                width: Qt.binding(() => loaders.panelWidth),
                unit: Qt.binding(() => loaders.unit)
            });
        if (moreOpen && !moreLoader.item)
            moreLoader.setSource(panelsModule + "MorePanel.qml", {
                controller: panels.more,
                width: Qt.binding(() => loaders.panelWidth),
                unit: Qt.binding(() => loaders.unit)
            });
        if (voiceMode && !holdLoader.item) {
            holdLoader.setSource(panelsModule + "HoldToTalkButton.qml", {
                controller: panels.voice,
                unit: Qt.binding(() => loaders.unit)
            });
            // Over the whole window while a clip records; it puts itself on the window's
            // overlay. Recording starts from hold to talk, so it comes with that button.
            overlayLoader.setSource(panelsModule + "VoiceRecordOverlay.qml", {
                controller: panels.voice
            });
        }
    }
    onEmojiOpenChanged: build()
    onMoreOpenChanged: build()
    onVoiceModeChanged: build()
    Component.onCompleted: build()

    Loader {
        id: emojiLoader

        visible: false
    }
    Loader {
        id: moreLoader

        visible: false
    }
    Loader {
        id: holdLoader

        visible: false
    }
    Loader {
        id: overlayLoader
    }
}
