import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// A picture message in the box of its size and fixMode; a free side follows the picture.
Item {
    id: bubble

    required property var payload
    required property real unit
    required property real windowWidth

    signal tapped()

    // A reused row can hold another kind's payload for a moment.
    readonly property bool empty: !payload || !payload.url
    readonly property var box: BubbleLayout.imageBoxOf(payload.fixMode || 0, payload.width || 0,
                                                       payload.height || 0, windowWidth)
    readonly property real freeRatio: picture.ratio > 0 ? picture.ratio : 1

    implicitWidth: empty ? broken.implicitWidth
                         : (box.width >= 0 ? box.width : box.height / freeRatio)
    implicitHeight: empty ? broken.implicitHeight
                          : (box.height >= 0 ? box.height : box.width * freeRatio)
    width: implicitWidth
    height: implicitHeight

    BrokenMediaBox {
        id: broken

        anchors.fill: parent
        visible: bubble.empty
        compact: false
        label: "image"
        unit: bubble.unit
    }

    Rectangle {
        anchors.fill: parent
        visible: !bubble.empty
        radius: Theme.radiusMedium
        clip: true
        color: "transparent"
        MediaImage {
            id: picture

            objectName: "bubblePicture"
            anchors.fill: parent
            url: bubble.empty ? "" : bubble.payload.url
            fillMode: bubble.box.fillMode
            label: "image"
            unit: bubble.unit
            // A free side decodes as large as the fixed one (the cache covers the box).
            decodeSize: Qt.size(bubble.box.width >= 0 ? bubble.box.width : bubble.box.height,
                                bubble.box.height >= 0 ? bubble.box.height : bubble.box.width)
        }
        TapHandler { onTapped: bubble.tapped() }
    }
}
