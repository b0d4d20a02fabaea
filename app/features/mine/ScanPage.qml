pragma ComponentBehavior: Bound
import QtQuick
import QtMultimedia
import Vantorell.Ui
import Vantorell.Mine

// The scan page. With the desktop features on it is only a notice; otherwise a QR code is
// read from the camera or from a picture of the album.
Rectangle {
    id: page

    required property ScanController controller

    readonly property real u: Rpx.unit

    objectName: "scanPage"
    color: page.controller.desktop ? Theme.pageBackground : Theme.mediaBackground

    Column {
        objectName: "scanDesktopTip"
        visible: page.controller.desktop
        anchors.centerIn: parent
        width: parent.width - 80 * page.u
        spacing: 24 * page.u

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "scan"
            size: 90 * page.u
            color: Theme.textSecondary
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: I18n.t("scan.desktopTip")
            font.pixelSize: Theme.rpxFontSizeBody * page.u
            color: Theme.textSecondary
        }
    }

    Item {
        id: scanner

        readonly property bool failed: page.controller.cameraError !== ""

        anchors.fill: parent
        visible: !page.controller.desktop

        VideoOutput {
            id: preview

            objectName: "scanPreview"
            anchors.fill: parent
            visible: !scanner.failed
            fillMode: VideoOutput.PreserveAspectCrop
        }

        // In the camera's place when it cannot run.
        Column {
            objectName: "scanCameraError"
            visible: scanner.failed
            anchors.centerIn: parent
            width: parent.width - 120 * page.u
            spacing: 32 * page.u

            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: page.controller.cameraDenied ? "cameraOff" : "camera"
                size: 96 * page.u
                color: Theme.textSecondary
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: scanner.failed ? I18n.t(page.controller.cameraError) : ""
                font.pixelSize: Theme.rpxFontSizeBody * page.u
                color: Theme.textInverse
            }
            Rectangle {
                objectName: "scanGotoAuth"
                anchors.horizontalCenter: parent.horizontalCenter
                width: authLabel.implicitWidth + 64 * page.u
                height: 72 * page.u
                radius: height / 2
                color: "transparent"
                border.width: Math.max(1, 2 * page.u)
                border.color: Theme.textInverse

                Text {
                    id: authLabel

                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: I18n.t("common.gotoAuth")
                    font.pixelSize: Theme.rpxFontSizeBody * page.u
                    color: Theme.textInverse
                }
                TapHandler { onTapped: page.controller.openSettings() }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }

        MinePageBar {
            id: bar

            title: I18n.t("user.scan")
            background: Theme.mediaBackground
            inverse: true
            bottomBorder: false
            onBack: page.controller.back()
        }

        // The scan frame: a square marked at its four corners.
        Item {
            id: frame

            visible: !page.controller.cameraDenied
            anchors.horizontalCenter: parent.horizontalCenter
            y: (parent.height - height) / 2 - 60 * page.u
            width: parent.width * 0.6
            height: width

            Repeater {
                model: 4

                Item {
                    id: corner

                    required property int index

                    readonly property bool atRight: index % 2 === 1
                    readonly property bool atBottom: index >= 2

                    x: atRight ? frame.width - width : 0
                    y: atBottom ? frame.height - height : 0
                    width: 60 * page.u
                    height: 60 * page.u

                    Rectangle {
                        x: 0
                        y: corner.atBottom ? parent.height - height : 0
                        width: parent.width
                        height: 6 * page.u
                        color: Theme.positive
                    }
                    Rectangle {
                        x: corner.atRight ? parent.width - width : 0
                        y: 0
                        width: 6 * page.u
                        height: parent.height
                        color: Theme.positive
                    }
                }
            }
        }

        Text {
            id: tip

            anchors.horizontalCenter: parent.horizontalCenter
            visible: frame.visible
            anchors.top: frame.bottom
            anchors.topMargin: 40 * page.u
            textFormat: Text.PlainText
            text: I18n.t("message.scanTip")
            font.pixelSize: Theme.rpxFontSizeFootnote * page.u
            color: Theme.textInverse
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: tip.bottom
            anchors.topMargin: 16 * page.u
            textFormat: Text.PlainText
            visible: frame.visible
            text: I18n.t("scan.albumHint")
            font.pixelSize: Theme.rpxFontSizeCaption * page.u
            color: Theme.textSecondary
        }

        Rectangle {
            objectName: "scanAlbum"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 90 * page.u
            width: albumLabel.implicitWidth + 64 * page.u
            height: 72 * page.u
            radius: height / 2
            color: Theme.inverseMuted
            opacity: page.controller.busy ? 0.5 : 1

            Text {
                id: albumLabel

                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: I18n.t("common.album")
                font.pixelSize: Theme.rpxFontSizeBody * page.u
                color: Theme.textInverse
            }
            TapHandler { onTapped: page.controller.pickFromAlbum(page) }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }

    Component.onCompleted: {
        if (!page.controller.desktop)
            page.controller.attachCamera(page, preview.videoSink);
    }
}
