pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.MediaViewer

// Pictures full screen on black: swipe or arrow keys to page, wheel or pinch to zoom around
// the pointer, drag to pan, a tap on the picture (or Esc) closes, and the shown one saves.
Rectangle {
    id: page

    required property ImagePreviewController controller
    // The route's arguments; the controller already holds them.
    property var images: []
    property int initialIndex: 0
    readonly property real u: DesktopFlags.features ? Math.min(Rpx.unit, 500 / 750) : Rpx.unit

    color: "black"
    focus: true

    Keys.onEscapePressed: page.controller.close()
    Keys.onLeftPressed: pager.decrementCurrentIndex()
    Keys.onRightPressed: pager.incrementCurrentIndex()
    Component.onCompleted: forceActiveFocus()

    ListView {
        id: pager

        objectName: "imagePager"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 200
        boundsBehavior: Flickable.StopAtBounds
        model: page.controller.images
        currentIndex: page.controller.current
        onCurrentIndexChanged: page.controller.current = currentIndex
        // Panning a zoomed picture is the picture's own drag, not paging.
        interactive: !currentItem || !currentItem.zoomed

        delegate: Flickable {
            id: view

            required property string modelData
            required property int index
            readonly property bool zoomed: contentWidth > width + 1
            readonly property real zoom: contentWidth / Math.max(1, width)

            objectName: "imagePage" + index
            width: pager.width
            height: pager.height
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
                unit: page.u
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
                            page.controller.close()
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
    }

    Text {
        objectName: "imagePosition"
        visible: text !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 76 + Rpx.bottomSafeHeight
        text: page.controller.position
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 14
    }

    ViewerButton {
        objectName: "imageSave"
        anchors.right: parent.right
        anchors.rightMargin: 30 * page.u
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 30 * page.u + Rpx.bottomSafeHeight
        unit: page.u
        showIcon: true
        text: I18n.t("chat.saveLocal")
        enabledState: !page.controller.saving
        onClicked: page.controller.save()
    }
}
