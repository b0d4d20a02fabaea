pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.Tunora

// The play queue in a sheet: a tap plays the queue again from that row.
Item {
    id: sheet

    required property TunoraPlayerView player
    property real unit: Rpx.unit

    signal done(var result)

    implicitWidth: 600
    implicitHeight: Math.min(900 * unit, title.height + list.contentHeight + 40 * unit)

    Text {
        id: title

        x: 30 * sheet.unit
        height: 100 * sheet.unit
        verticalAlignment: Text.AlignVCenter
        text: I18n.t("tunora.playlistTitle")
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: Theme.rpxFontSizeLarge * sheet.unit
        font.weight: Font.DemiBold
    }

    ListView {
        id: list

        anchors.top: title.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        model: sheet.player.queue

        delegate: Item {
            id: row

            required property var modelData
            required property int index
            readonly property bool current: index === sheet.player.index

            objectName: "tunoraQueueRow_" + index
            width: list.width
            height: 96 * sheet.unit

            TunoraIcon {
                id: mark

                x: 30 * sheet.unit
                anchors.verticalCenter: parent.verticalCenter
                glyph: row.current ? "equalizer" : "note"
                size: 34 * sheet.unit
                color: row.current ? Theme.musicAccent : Theme.textSecondary
            }

            Text {
                anchors.left: mark.right
                anchors.leftMargin: 20 * sheet.unit
                anchors.right: parent.right
                anchors.rightMargin: 30 * sheet.unit
                anchors.verticalCenter: parent.verticalCenter
                text: (row.modelData.songName || "") + (row.modelData.singerName ? "  ·  " + row.modelData.singerName : "")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: row.current ? Theme.musicAccent : Theme.text
                font.pixelSize: Theme.rpxFontSizeBody * sheet.unit
            }

            TapHandler {
                onTapped: {
                    sheet.player.playQueueRow(row.index)
                    sheet.done(row.index)
                }
            }
        }
    }
}
