import QtQuick
import Vantorell.Ui

// A shared song: name and singer, the cover with a play mark, the service in the footer.
SharedCard {
    id: bubble

    required property var payload

    width: 420 * unit
    title: payload.name || ""
    subtitle: payload.singer || ""
    footer: payload.footer || ""
    footerGlyph: MediaGlyph.MusicNote

    Rectangle {
        anchors.fill: parent
        radius: Theme.rpxRadiusMedium * bubble.unit
        color: Theme.divider
        clip: true
        MediaGlyph {
            anchors.centerIn: parent
            width: 48 * bubble.unit
            height: width
            visible: cover.status !== Image.Ready
            kind: MediaGlyph.MusicNote
            color: Theme.textHint
        }
        Image {
            id: cover

            anchors.fill: parent
            visible: status === Image.Ready
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            sourceSize.width: Math.ceil(width)
            sourceSize.height: Math.ceil(height)
            source: !bubble.payload.cover ? ""
                    : NetImage.source(bubble.payload.cover)
        }
        MediaGlyph {
            anchors.centerIn: parent
            width: 46 * bubble.unit
            height: width
            kind: MediaGlyph.PlayCircleFilled
            color: Theme.textInverse
            opacity: 0.88
        }
    }
}
