import QtQuick
import Vantorell.Ui

// One picture of the viewer: fitted, zoomable within 1 to 4 times by wheel or pinch around
// the pointer, panned by dragging once zoomed.
Flickable {
    id: view

    required property string modelData
    required property int index
    property real unit: 1
    readonly property bool zoomed: contentWidth > width + 1
    readonly property real zoom: contentWidth / Math.max(1, width)

    // A tap on the drawn picture itself, not on the black around it.
    signal pictureTapped()

    objectName: "imagePage" + index
    contentWidth: width
    contentHeight: height
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    interactive: zoomed

    // Within 1 to 4 times the fitted size, around `centre` (in the view).
    function zoomBy(factor, centre) {
        const next = Math.max(1, Math.min(4, zoom * factor))
        const at = mapToItem(contentItem, centre.x, centre.y)
        resizeContent(width * next, height * next, at)
        returnToBounds()
    }

    MediaImage {
        id: picture

        width: view.contentWidth
        height: view.contentHeight
        url: view.modelData
        fillMode: Image.PreserveAspectFit
        label: "image"
        unit: view.unit
        decodeSize: Qt.size(view.width * 2, view.height * 2)

        // Only the drawn picture closes the viewer, not the black around it.
        TapHandler {
            onTapped: (point) => {
                const w = picture.ready ? picture.width : 0
                const h = picture.ready ? picture.height : 0
                const r = picture.ratio
                const fitW = r > 0 ? Math.min(w, h / r) : w
                const fitH = r > 0 ? fitW * r : h
                const p = point.position
                if (picture.broken || (Math.abs(p.x - w / 2) <= fitW / 2
                                       && Math.abs(p.y - h / 2) <= fitH / 2))
                    view.pictureTapped()
            }
        }
    }
    WheelHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: (event) => view.zoomBy(Math.pow(1.0015, event.angleDelta.y),
                                        Qt.point(event.x, event.y))
    }
    PinchHandler {
        target: null
        property real last: 1
        onActiveChanged: last = 1
        onActiveScaleChanged: {
            view.zoomBy(activeScale / last, centroid.position)
            last = activeScale
        }
    }
}
