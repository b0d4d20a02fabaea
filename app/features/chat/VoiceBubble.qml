import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// A voice clip: as wide as it is long, its length in seconds, and a wave that moves while
// this clip plays (one clip plays at a time in the window).
Rectangle {
    id: bubble

    required property var payload
    required property real unit
    required property bool mine
    // The clip playing now in the window, "" for none.
    property string playingUrl: ""

    signal tapped()

    // A reused row can hold another kind's payload for a moment.
    readonly property string url: payload && payload.url ? payload.url : ""
    readonly property int seconds: payload && payload.duration ? payload.duration : 0
    readonly property bool playing: url !== "" && playingUrl === url
    property real phase

    width: BubbleLayout.voiceWidthOf(seconds) * unit
    height: 88 * unit
    radius: Theme.rpxRadiusXLarge * unit
    color: mine ? Theme.bubbleMine : Theme.bubbleTheirs

    NumberAnimation on phase {
        id: cycle

        from: 0
        to: 0.999
        duration: 900
        loops: Animation.Infinite
        running: bubble.playing
        // Stopped: back to the still, full wave.
        onRunningChanged: if (!running) bubble.phase = 0.999
    }

    Row {
        anchors { fill: parent; leftMargin: 24 * bubble.unit; rightMargin: 24 * bubble.unit }
        layoutDirection: bubble.mine ? Qt.RightToLeft : Qt.LeftToRight

        VoiceWave {
            id: wave

            objectName: "voiceWave"
            anchors.verticalCenter: parent.verticalCenter
            width: 44 * bubble.unit
            height: width
            mirrored: bubble.mine
            arcs: bubble.playing ? BubbleLayout.waveArcsAt(bubble.phase) : 3
            color: Theme.text
        }
        Item {
            width: parent.width - wave.width - secondsText.implicitWidth
            height: 1
        }
        Text {
            id: secondsText

            objectName: "voiceSeconds"
            anchors.verticalCenter: parent.verticalCenter
            text: bubble.seconds + " \""
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeLarge, bubble.unit, DesktopFlags.features)
        }
    }
    TapHandler { onTapped: bubble.tapped() }
}
