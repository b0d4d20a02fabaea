pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.Tunora

// One song row: its number (or the playing mark), cover, name and subtitle. A tap plays the
// song within the row's queue; the song now playing (by id) is marked.
Item {
    id: tile

    required property TunoraPlayerView player
    property var song: ({})
    property int number: 0
    property var queue: []
    property string source
    property bool showCover: false
    property real unit: Rpx.unit

    readonly property bool current: player.hasSong && player.currentSongId === song.songId

    implicitHeight: 120 * unit
    width: parent ? parent.width : 0

    Rectangle {
        anchors.fill: parent
        color: hover.hovered ? Theme.hoverOverlayFaint : "transparent"
    }

    Row {
        id: line

        anchors.left: parent.left
        anchors.leftMargin: tile.number > 0 ? 0 : 30 * tile.unit
        anchors.right: mark.left
        anchors.rightMargin: 20 * tile.unit
        anchors.verticalCenter: parent.verticalCenter
        spacing: 20 * tile.unit

        Item {
            visible: tile.number > 0
            width: 58 * tile.unit + 10 * tile.unit
            height: 80 * tile.unit

            Text {
                objectName: "tunoraTileNumber"
                anchors.centerIn: parent
                visible: !tile.current
                text: tile.number
                color: Theme.textSecondary
                font.pixelSize: Theme.rpxFontSizeBody * tile.unit
            }

            TunoraIcon {
                objectName: "tunoraTilePlaying"
                anchors.centerIn: parent
                visible: tile.current
                glyph: "equalizer"
                size: 40 * tile.unit
                color: Theme.musicAccent
            }
        }

        // Made only for rows that show covers (search results). Centred on the row by its id:
        // a delegate has no parent yet while its bindings first run.
        Repeater {
            model: tile.showCover ? 1 : 0

            TunoraCover {
                y: (line.height - height) / 2
                url: tile.song.songCoverImage || ""
                size: 88
                radius: 10
                shadow: true
                unit: tile.unit
            }
        }

        Column {
            width: parent.width - x
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6 * tile.unit

            Text {
                objectName: "tunoraTileName"
                width: parent.width
                text: tile.song.songName || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: tile.current ? Theme.musicAccent : Theme.text
                font.pixelSize: Theme.rpxFontSizeSubhead * tile.unit
                font.weight: tile.current ? Font.DemiBold : Font.Normal
            }

            Text {
                width: parent.width
                text: tile.song.subtitle || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: tile.current ? Theme.musicAccent : Theme.textSecondary
                font.pixelSize: Theme.rpxFontSizeSmall * tile.unit
            }
        }
    }

    TunoraIcon {
        id: mark

        anchors.right: parent.right
        anchors.rightMargin: 30 * tile.unit
        anchors.verticalCenter: parent.verticalCenter
        visible: tile.current
        glyph: "speaker"
        size: tile.current ? 36 * tile.unit : 0
        color: Theme.musicAccent
    }

    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        onTapped: tile.player.playSong(tile.song, tile.queue, tile.source)
    }
}
