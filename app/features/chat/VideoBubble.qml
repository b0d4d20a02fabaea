import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// A video message: its poster in the video's box, a veil, the play circle and the length.
Item {
    id: bubble

    required property var payload
    required property real unit
    required property real windowWidth

    signal tapped()

    readonly property bool empty: !payload || payload.url === ""
    readonly property size box: BubbleLayout.videoBoxOf(payload.width || 0, payload.height || 0,
                                                        windowWidth)

    width: empty ? broken.implicitWidth : box.width
    height: empty ? broken.implicitHeight : box.height

    BrokenMediaBox {
        id: broken

        anchors.fill: parent
        visible: bubble.empty
        compact: false
        label: "video"
        unit: bubble.unit
    }

    Rectangle {
        anchors.fill: parent
        visible: !bubble.empty
        radius: Theme.radiusMedium
        clip: true
        color: Theme.border

        MediaImage {
            anchors.fill: parent
            visible: !bubble.empty && !!bubble.payload.poster
            url: visible ? bubble.payload.poster : ""
            fillMode: Image.PreserveAspectCrop
            label: "video"
            unit: bubble.unit
        }
        Rectangle {
            anchors.fill: parent
            color: Theme.mediaScrim
        }
        MediaGlyph {
            anchors.centerIn: parent
            width: 80 * bubble.unit
            height: width
            kind: MediaGlyph.PlayCircle
            color: Theme.textInverse
        }
        Text {
            objectName: "videoDuration"
            anchors { right: parent.right; bottom: parent.bottom; margins: 5 }
            visible: text !== ""
            text: bubble.empty ? "" : (bubble.payload.durationText || "")
            textFormat: Text.PlainText
            color: Theme.textInverse
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeTiny, bubble.unit, DesktopFlags.features)
        }
        TapHandler { onTapped: bubble.tapped() }
    }
}
