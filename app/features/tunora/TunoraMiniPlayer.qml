pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.Tunora

// The strip at the foot of every music page while a song is current: its progress, cover and
// names, play/pause and next; a tap elsewhere opens the full player. Takes no room otherwise.
Rectangle {
    id: mini

    required property TunoraPlayerView player
    property real unit: Rpx.unit

    readonly property var song: player.song

    objectName: "tunoraMiniPlayer"
    visible: player.hasSong
    implicitHeight: player.hasSong ? 4 * unit + 120 * unit + Rpx.bottomSafeHeight + 1 : 0
    color: Theme.surface

    // Made with the first current song: most music pages open with nothing playing.
    Repeater {
        model: mini.player.hasSong ? 1 : 0

        Item {
            anchors.fill: parent

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.dividerStrong
            }

            Rectangle {
                id: track

                y: 1
                width: parent.width
                height: 4 * mini.unit
                color: Theme.surfaceMuted

                Rectangle {
                    objectName: "tunoraMiniProgress"
                    width: parent.width * Math.max(0, Math.min(1, mini.player.progress))
                    height: parent.height
                    color: Theme.musicAccent
                }
            }

            Item {
                id: strip

                anchors.top: track.bottom
                width: parent.width
                height: 120 * mini.unit

                TapHandler {
                    onTapped: mini.player.openPlayer()
                }

                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }

                TunoraCover {
                    id: cover

                    anchors.left: parent.left
                    anchors.leftMargin: 30 * mini.unit
                    anchors.verticalCenter: parent.verticalCenter
                    url: mini.song.songCoverImage || ""
                    size: 80
                    circle: true
                    unit: mini.unit
                }

                Column {
                    anchors.left: cover.right
                    anchors.leftMargin: 20 * mini.unit
                    anchors.right: toggle.left
                    anchors.rightMargin: 20 * mini.unit
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4 * mini.unit

                    Text {
                        objectName: "tunoraMiniTitle"
                        width: parent.width
                        text: mini.song.songName || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.text
                        font.pixelSize: Theme.rpxFontSizeBody * mini.unit
                    }

                    Text {
                        width: parent.width
                        text: mini.song.singerName || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.textSecondary
                        font.pixelSize: Theme.rpxFontSizeSmall * mini.unit
                    }
                }

                ToolButton {

                    background: Item {}
                    id: toggle

                    objectName: "tunoraMiniToggle"
                    anchors.right: next.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 88 * mini.unit
                    height: width
                    HoverTip {
                        target: toggle
                        text: mini.player.playing ? I18n.t("tunora.pause") : I18n.t("tunora.play")
                        shown: toggle.hovered
                    }
                    contentItem: TunoraIcon {
                        glyph: mini.player.playing ? "pauseCircle" : "playCircle"
                        size: 52 * mini.unit
                        color: Theme.icon
                    }
                    onClicked: mini.player.toggle()
                }

                ToolButton {

                    background: Item {}
                    id: next

                    objectName: "tunoraMiniNext"
                    anchors.right: parent.right
                    anchors.rightMargin: 20 * mini.unit
                    anchors.verticalCenter: parent.verticalCenter
                    width: 88 * mini.unit
                    height: width
                    HoverTip {
                        target: next
                        text: I18n.t("tunora.next")
                        shown: next.hovered
                    }
                    contentItem: TunoraIcon {
                        glyph: "next"
                        size: 44 * mini.unit
                        color: Theme.icon
                    }
                    onClicked: mini.player.next()
                }
            }
        }
    }
}
