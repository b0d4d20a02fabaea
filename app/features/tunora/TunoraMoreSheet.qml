pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.Tunora

// The player's "more" sheet: the singer, the album, copying the lyric; a disabled item is
// greyed and ignores taps.
Item {
    id: sheet

    property bool canViewSinger: false
    property bool canViewAlbum: false
    property real unit: Rpx.unit

    signal done(var result)

    implicitWidth: 600
    implicitHeight: 220 * unit

    Row {
        anchors.centerIn: parent
        spacing: 80 * sheet.unit

        Repeater {
            model: [
                { key: "singer", label: I18n.t("tunora.viewSinger"), glyph: "person", enabled: sheet.canViewSinger },
                { key: "album", label: I18n.t("tunora.viewAlbum"), glyph: "note", enabled: sheet.canViewAlbum },
                { key: "lyric", label: I18n.t("tunora.copyLyric"), glyph: "queue", enabled: true }
            ]

            Column {
                id: item

                required property var modelData

                objectName: "tunoraMore_" + modelData.key
                spacing: 12 * sheet.unit
                opacity: modelData.enabled ? 1 : 0.35

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 96 * sheet.unit
                    height: width
                    radius: width / 2
                    color: Theme.surfaceMuted

                    TunoraIcon {
                        anchors.centerIn: parent
                        glyph: item.modelData.glyph
                        size: 44 * sheet.unit
                        color: Theme.icon
                    }
                }

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: item.modelData.label
                    textFormat: Text.PlainText
                    color: Theme.textBody
                    font.pixelSize: Theme.rpxFontSizeSmall * sheet.unit
                }

                TapHandler {
                    enabled: item.modelData.enabled
                    onTapped: sheet.done(item.modelData.key)
                }
            }
        }
    }
}
