import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Vantorell.Ui
import Vantorell.ChatPanels

// Over the whole window while a clip records (and while it is transcribed): the phone form
// with its scrim, speech bubble, chips and send band, or the compact desktop card. Declared
// anywhere, it shows its layer on the window's overlay (nothing when the window has none) and
// lets every pointer event through to the held button.
Item {
    id: overlay

    required property VoiceRecordController controller
    // The compact card: desktop features on a window at least 900 wide.
    property bool desktopCard: DesktopFlags.features && (Window.width >= 900)
    // Design unit, no larger than on a 750-wide window so desktop panels keep their size.
    property real unit: Math.min(Rpx.unit, 1)

    // Shown from the start of a clip to the end of its finish.
    property bool shown: controller.overlayShown
    readonly property string zone: controller.zoneName
    readonly property bool transcribing: controller.transcribing


    function hintFor(zoneName) {
        return I18n.t(zoneName === "cancel" ? "chat.touchCancel"
                      : (zoneName === "transcribe" ? "chat.releaseToTranscribe" : "chat.touchEnd"))
    }

    Item {
        id: layer

        objectName: "voice-record-layer"
        parent: overlay.Overlay.overlay
        anchors.fill: parent
        z: 1000
        visible: overlay.shown
        enabled: false

        // Phone and narrow windows.
        Item {
            objectName: "voice-record-phone"
            anchors.fill: parent
            visible: !overlay.desktopCard

            Rectangle {
                objectName: "voice-record-scrim"
                anchors.fill: parent
                color: Theme.scrimStrong
            }

            Item {
                id: bubble

                readonly property real tail: 16 * overlay.unit
                readonly property real corner: 24 * overlay.unit

                width: Math.min(layer.width * 0.46, 520 * overlay.unit)
                height: width * 0.52
                anchors.centerIn: parent

                Shape {
                    anchors.fill: parent
                    ShapePath {
                        fillColor: Theme.bubbleMine
                        strokeColor: "transparent"
                        startX: bubble.corner
                        startY: 0
                        PathLine { x: bubble.width - bubble.corner; y: 0 }
                        PathArc { x: bubble.width; y: bubble.corner; radiusX: bubble.corner; radiusY: bubble.corner }
                        PathLine { x: bubble.width; y: bubble.height - bubble.tail / 2 - bubble.corner }
                        PathArc { x: bubble.width - bubble.corner; y: bubble.height - bubble.tail / 2; radiusX: bubble.corner; radiusY: bubble.corner }
                        PathLine { x: bubble.width / 2 + bubble.tail; y: bubble.height - bubble.tail / 2 }
                        PathLine { x: bubble.width / 2 + bubble.tail; y: bubble.height - 0.6 * bubble.tail }
                        PathLine { x: bubble.width / 2; y: bubble.height }
                        PathLine { x: bubble.width / 2 - bubble.tail; y: bubble.height - 0.6 * bubble.tail }
                        PathLine { x: bubble.width / 2 - bubble.tail; y: bubble.height - bubble.tail / 2 }
                        PathLine { x: bubble.corner; y: bubble.height - bubble.tail / 2 }
                        PathArc { x: 0; y: bubble.height - bubble.tail / 2 - bubble.corner; radiusX: bubble.corner; radiusY: bubble.corner }
                        PathLine { x: 0; y: bubble.corner }
                        PathArc { x: bubble.corner; y: 0; radiusX: bubble.corner; radiusY: bubble.corner }
                    }
                }

                LevelMeter {
                    width: bubble.width * 0.72
                    height: bubble.height * 0.52
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: -bubble.tail / 4
                    visible: !overlay.transcribing
                    levels: overlay.controller.levels
                    barWidth: 7 * overlay.unit
                    baseHeight: 6 * overlay.unit
                    span: 64 * overlay.unit
                    barColor: Theme.text
                    roundEnds: true
                }
                CircularSpinner {
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    visible: overlay.transcribing
                }
            }

            Item {
                id: chips

                anchors.bottom: band.top
                width: parent.width
                height: 200 * overlay.unit

                ZoneChip {
                    anchors.left: parent.left
                    anchors.leftMargin: 60 * overlay.unit
                    anchors.verticalCenter: parent.verticalCenter
                    label: I18n.t("common.cancel")
                    iconPath: PanelPaths.arrowLeft
                    active: overlay.zone === "cancel"
                }
                ZoneChip {
                    anchors.right: parent.right
                    anchors.rightMargin: 60 * overlay.unit
                    anchors.verticalCenter: parent.verticalCenter
                    label: I18n.t("chat.slideToTranscribe")
                    iconPath: PanelPaths.arrowRight
                    active: overlay.zone === "transcribe"
                }
            }

            Rectangle {
                id: band

                anchors.bottom: parent.bottom
                width: parent.width
                height: 220 * overlay.unit
                color: overlay.zone === "send" ? Theme.surface : Theme.border

                Text {
                    anchors.centerIn: parent
                    text: overlay.transcribing ? I18n.t("chat.transcribing") : overlay.hintFor(overlay.zone)
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Math.max(Theme.fontSizeLarge, Theme.rpxFontSizeTitle * overlay.unit)
                }
            }
        }

        // Wide desktop windows.
        Item {
            objectName: "voice-record-desktop"
            anchors.fill: parent
            visible: overlay.desktopCard

            Rectangle {
                objectName: "voice-record-card"
                width: 360
                height: cardColumn.implicitHeight + 28
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16
                radius: Theme.radiusXLarge
                color: Theme.darkSurface

                Column {
                    id: cardColumn

                    anchors.centerIn: parent
                    width: parent.width - 28
                    spacing: 10

                    Item {
                        width: 260
                        height: 38
                        anchors.horizontalCenter: parent.horizontalCenter

                        LevelMeter {
                            anchors.fill: parent
                            visible: !overlay.transcribing
                            levels: overlay.controller.levels
                        }
                        CircularSpinner {
                            anchors.centerIn: parent
                            width: 16
                            height: 16
                            visible: overlay.transcribing
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: overlay.controller.seconds + "″ · "
                              + (overlay.transcribing ? "" : overlay.hintFor(overlay.zone))
                        textFormat: Text.PlainText
                        color: Theme.textInverse
                        font.pixelSize: Theme.fontSizeBody
                    }
                    Item {
                        width: parent.width
                        height: 30

                        ZoneChip {
                            anchors.left: parent.left
                            label: I18n.t("common.cancel")
                            iconPath: PanelPaths.arrowLeft
                            active: overlay.zone === "cancel"
                            compact: true
                        }
                        ZoneChip {
                            anchors.right: parent.right
                            label: I18n.t("chat.slideToTranscribe")
                            iconPath: PanelPaths.arrowRight
                            active: overlay.zone === "transcribe"
                            compact: true
                        }
                    }
                }
            }
        }
    }
}
