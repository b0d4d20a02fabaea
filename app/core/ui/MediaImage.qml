import QtQuick
import Vantorell.Ui

// A picture from a web address (through the image cache, decoded off the GUI thread at the
// shown size) or from a local file that exists; otherwise, or when it fails, the compact
// broken box.
Item {
    id: media

    property string url
    property int fillMode: Image.PreserveAspectCrop
    property string label: "image"
    property real unit: Rpx.unit
    // The decoding size; the item's own size when not set.
    property size decodeSize: Qt.size(width, height)

    readonly property bool web: MediaSource.isWeb(url)
    readonly property string localSource: web ? "" : MediaSource.localSource(url)
    readonly property bool broken: url === "" || (!web && localSource === "")
                                   || picture.status === Image.Error
    readonly property bool ready: picture.status === Image.Ready
    // Height over width of the loaded picture; 0 until it is known.
    readonly property real ratio: ready && picture.implicitWidth > 0
                                  ? picture.implicitHeight / picture.implicitWidth : 0

    Rectangle {
        anchors.fill: parent
        visible: !media.broken && !media.ready
        color: Theme.dividerStrong
    }

    Image {
        id: picture

        anchors.fill: parent
        visible: media.ready
        asynchronous: true
        cache: true
        fillMode: media.fillMode
        // A side of 0 is free: the picture keeps its ratio on it.
        sourceSize.width: Math.ceil(media.decodeSize.width)
        sourceSize.height: Math.ceil(media.decodeSize.height)
        // Nothing is decoded before the size is known (never at full resolution).
        source: media.url === "" || (Math.ceil(media.decodeSize.width) <= 0 && Math.ceil(media.decodeSize.height) <= 0) ? ""
                : media.web ? NetImage.source(media.url)
                : media.localSource
    }

    BrokenMediaBox {
        objectName: "mediaBroken"
        anchors.fill: parent
        visible: media.broken
        compact: true
        label: media.label
        unit: media.unit
    }
}
