import QtQuick
import Vantorell.Ui

// A shared article: title, source and time, its thumbnail when it has one.
SharedCard {
    id: bubble

    required property var payload

    width: 440 * unit
    title: payload.title || ""
    subtitle: payload.meta || ""
    subtitleSize: 22
    footer: payload.footer || ""
    footerGlyph: MediaGlyph.Article
    hasPicture: !!payload.image

    Rectangle {
        anchors.fill: parent
        radius: Theme.rpxRadiusMedium * bubble.unit
        color: Theme.divider
        clip: true
        MediaGlyph {
            anchors.centerIn: parent
            width: 40 * bubble.unit
            height: width
            visible: thumb.status !== Image.Ready
            kind: MediaGlyph.Article
            color: Theme.textHint
        }
        Image {
            id: thumb

            anchors.fill: parent
            visible: status === Image.Ready
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            sourceSize.width: Math.ceil(width)
            sourceSize.height: Math.ceil(height)
            source: !bubble.payload.image ? ""
                    : NetImage.source(bubble.payload.image)
        }
    }
}
