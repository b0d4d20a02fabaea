pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.Tunora

// The songs stored on this computer: a tap plays the whole catalogue from that row; a long
// press or a right click deletes after asking.
Rectangle {
    id: page

    required property TunoraDownloadsPageController controller

    readonly property real unit: Rpx.unit

    color: Theme.surface

    TunoraScaffold {
        anchors.fill: parent
        player: page.controller.player
        title: I18n.t("tunora.downloadsTitle")
        onBack: page.controller.back()

        Column {
            objectName: "tunoraDownloadsEmpty"
            anchors.centerIn: parent
            width: parent.width - 160 * page.unit
            visible: page.controller.songs.length === 0
            spacing: 24 * page.unit

            TunoraIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                glyph: "download"
                size: 96 * page.unit
                color: Theme.textHint
            }

            Text {
                width: parent.width
                text: I18n.t("tunora.downloadsEmpty")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                lineHeight: 1.6
                color: Theme.textSecondary
                font.pixelSize: Theme.rpxFontSizeBody * page.unit
            }
        }

        ListView {
            objectName: "tunoraDownloadsList"
            anchors.fill: parent
            anchors.topMargin: 8 * page.unit
            visible: page.controller.songs.length > 0
            clip: true
            model: page.controller.songs

            delegate: Item {
                id: row

                required property var modelData
                required property int index

                objectName: "tunoraDownload_" + index
                width: ListView.view.width
                height: 136 * page.unit

                TunoraCover {
                    id: cover

                    x: 30 * page.unit
                    anchors.verticalCenter: parent.verticalCenter
                    url: row.modelData.songCoverImage
                    size: 96
                    radius: 12
                    unit: page.unit
                }

                Column {
                    anchors.left: cover.right
                    anchors.leftMargin: 24 * page.unit
                    anchors.right: check.left
                    anchors.rightMargin: 20 * page.unit
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8 * page.unit

                    Text {
                        objectName: "tunoraDownloadName"
                        width: parent.width
                        text: row.modelData.songName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.text
                        font.pixelSize: Theme.rpxFontSizeSubhead * page.unit
                    }

                    Text {
                        width: parent.width
                        text: row.modelData.singerName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.textSecondary
                        font.pixelSize: Theme.rpxFontSizeSmall * page.unit
                    }
                }

                TunoraIcon {
                    id: check

                    anchors.right: parent.right
                    anchors.rightMargin: 30 * page.unit
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: "check"
                    size: 40 * page.unit
                    color: Theme.musicAccent
                }

                Rectangle {
                    x: 30 * page.unit
                    anchors.bottom: parent.bottom
                    width: parent.width - x
                    height: Theme.dividerThickness
                    color: Theme.divider
                }

                TapHandler {
                    acceptedButtons: Qt.LeftButton
                    onTapped: page.controller.play(row.index)
                    onLongPressed: page.controller.askRemove(page, row.index)
                }

                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: page.controller.askRemove(page, row.index)
                }
            }
        }
    }
}
