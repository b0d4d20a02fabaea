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

    color: Theme.mediaBackground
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
        interactive: !((pager.currentItem as ZoomablePicture)?.zoomed ?? false)

        delegate: ZoomablePicture {
            width: pager.width
            height: pager.height
            unit: page.u
            onPictureTapped: page.controller.close()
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
        color: Theme.textInverse
        font.pixelSize: Theme.fontSizeBody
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
