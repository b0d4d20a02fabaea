import QtQuick
import Vantorell.Ui

// One custom sticker: its picture fitted into the cell, a broken-picture sign when it cannot
// be loaded. The picture comes through the engine's image cache.
Item {
    id: tile

    required property string src
    property real padding: 0
    property real unit: Rpx.unit
    signal tapped()

    Image {
        id: picture

        objectName: "stickerPicture"
        anchors.fill: parent
        anchors.margins: tile.padding
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        source: NetImage.source(tile.src)
        sourceSize.width: width
        sourceSize.height: height
    }
    KitIcon {
        anchors.centerIn: parent
        visible: picture.status === Image.Error || tile.src === ""
        path: PanelPaths.brokenImage
        size: 40 * tile.unit
        color: Theme.textPlaceholder
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: tile.tapped()
    }
}
