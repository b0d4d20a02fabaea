import QtQuick
import Vantorell.Ui

// A custom sticker: no bubble colour, a 300-unit square.
Item {
    id: bubble

    required property var payload
    required property real unit

    signal tapped()

    width: 300 * unit
    height: width

    MediaImage {
        objectName: "stickerPicture"
        anchors.fill: parent
        url: bubble.payload ? bubble.payload.url : ""
        fillMode: Image.PreserveAspectFit
        label: "emoji"
        unit: bubble.unit
    }
    TapHandler { onTapped: bubble.tapped() }
}
