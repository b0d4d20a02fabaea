import QtQuick
import QtMultimedia
import Vantorell.Ui
import Vantorell.MediaViewer

// A video full screen: plays at once, a tap pauses or plays, the bar seeks, a failure shows
// the error box (a tap retries); save and close are always there.
Rectangle {
    id: page

    required property VideoPreviewController controller
    // The route's arguments; the controller already holds them.
    property string url
    property string fileName
    readonly property real u: DesktopFlags.features ? Math.min(Rpx.unit, 500 / 750) : Rpx.unit
    readonly property bool failed: controller.state === VideoPreviewController.Failed
    readonly property bool ready: controller.state === VideoPreviewController.Ready

    color: Theme.mediaBackground
    focus: true

    Keys.onEscapePressed: page.controller.close()
    Keys.onSpacePressed: page.controller.toggle()
    Component.onCompleted: {
        page.controller.setVideoOutput(output)
        page.controller.open()
        forceActiveFocus()
    }
    // Runs before the page's items are destroyed: an output destroyed while the player still
    // feeds it takes a frame half torn down.
    Component.onDestruction: page.controller.release()

    Item {
        id: centre

        anchors.fill: parent

        // The video in its own ratio, as large as fits.
        Item {
            id: videoBox

            objectName: "videoBox"
            visible: page.ready
            anchors.centerIn: parent
            readonly property real ratio: page.controller.aspectRatio > 0
                                          ? page.controller.aspectRatio : 16 / 9
            width: Math.min(parent.width, parent.height * ratio)
            height: width / ratio

            VideoOutput {
                id: output

                anchors.fill: parent
                fillMode: VideoOutput.PreserveAspectFit
            }
            MediaGlyph {
                objectName: "videoPlayMark"
                anchors.centerIn: parent
                visible: !page.controller.playing
                width: 120 * page.u
                height: width
                kind: MediaGlyph.PlayCircle
                color: Theme.textInverse
            }
            TapHandler { onTapped: page.controller.toggle() }
        }

        CircularSpinner {
            anchors.centerIn: parent
            visible: page.controller.state === VideoPreviewController.Opening
            width: 60 * page.u
            height: width
            strokeWidth: 3
        }

        Column {
            id: errorBox

            objectName: "videoError"
            visible: page.failed
            anchors.centerIn: parent
            spacing: 20 * page.u
            MediaGlyph {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 90 * page.u
                height: width
                kind: MediaGlyph.VideoOff
                color: Theme.textTertiary
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: I18n.t("network.error")
                textFormat: Text.PlainText
                color: Theme.textInverse
                font.pixelSize: Theme.rpxFontSizeBody * page.u
            }
            TapHandler { onTapped: page.controller.retry() }
        }
    }

    Rectangle {
        id: back

        objectName: "videoBack"
        x: 10
        y: 10 + Rpx.statusBarHeight
        width: backRow.implicitWidth + 20
        height: backRow.implicitHeight + 16
        radius: Theme.radiusMedium
        color: "transparent"
        Row {
            id: backRow

            anchors.centerIn: parent
            spacing: 6
            MediaGlyph {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                kind: MediaGlyph.Back
                color: Theme.textInverse
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.t("chat.closeVideo")
                textFormat: Text.PlainText
                color: Theme.textInverse
                font.pixelSize: Theme.fontSizeSubhead
            }
        }
        TapHandler { onTapped: page.controller.close() }
    }

    // Played part in blue, the part that can play in translucent white.
    Item {
        id: bar

        objectName: "videoProgress"
        visible: page.ready
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                  leftMargin: 30 * page.u; rightMargin: 30 * page.u; bottomMargin: 140 * page.u }
        height: 5 + 16
        readonly property real played: page.controller.duration > 0
                                       ? page.controller.position / page.controller.duration : 0

        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 4
            radius: Theme.radiusTiny
            color: Theme.inverseHover
            Rectangle {
                width: parent.width * page.controller.buffered
                height: parent.height
                radius: Theme.radiusTiny
                color: Theme.inverseSoft
            }
            Rectangle {
                width: parent.width * Math.min(1, bar.played)
                height: parent.height
                radius: Theme.radiusTiny
                color: Theme.accentBright
            }
        }
        function seekTo(x) {
            page.controller.seek(Math.max(0, Math.min(1, x / width)) * page.controller.duration)
        }
        TapHandler { onTapped: (point) => bar.seekTo(point.position.x) }
        DragHandler {
            target: null
            yAxis.enabled: false
            onCentroidChanged: if (active) bar.seekTo(centroid.position.x)
        }
    }

    Row {
        anchors { right: parent.right; bottom: parent.bottom
                  rightMargin: 30 * page.u; bottomMargin: 30 * page.u + Rpx.bottomSafeHeight }
        spacing: 20 * page.u
        ViewerButton {
            objectName: "videoSave"
            unit: page.u
            text: I18n.t("chat.saveLocal")
            enabledState: !page.controller.saving
            onClicked: page.controller.save()
        }
        ViewerButton {
            objectName: "videoClose"
            unit: page.u
            text: I18n.t("common.close")
            onClicked: page.controller.close()
        }
    }
}
