pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.Tunora

// A sheet, singer or album page: the header, the singer's albums, the numbered songs. The
// cached record shows at once; the placeholder only while there is nothing; the retry view
// when every load ended with nothing.
Rectangle {
    id: page

    required property TunoraDetailController controller
    // The route's id (the controller has it already).
    property int sheetId
    property int singerId
    property int albumId

    readonly property real unit: Rpx.unit
    readonly property var songs: controller.songs
    readonly property var albums: controller.albums

    color: Theme.surface

    TunoraScaffold {
        anchors.fill: parent
        player: page.controller.player
        onBack: page.controller.back()

        TunoraDetailSkeleton {
            objectName: "tunoraDetailSkeleton"
            width: parent.width
            visible: !page.controller.hasValue && !page.controller.failed
            rows: page.controller.skeletonRows
            unit: page.unit
        }

        RetryView {
            objectName: "tunoraDetailRetry"
            anchors.fill: parent
            visible: !page.controller.hasValue && page.controller.failed
            message: I18n.t("common.loadFailed")
            retryLabel: I18n.t("common.retry")
            onRetry: page.controller.reload()
        }

        Flickable {
            objectName: "tunoraDetailBody"
            anchors.fill: parent
            visible: page.controller.hasValue
            contentHeight: body.height + 30 * page.unit

            Column {
                id: body

                width: parent.width

                TunoraDetailHeader {
                    cover: page.controller.cover
                    title: page.controller.title
                    subtitle: page.controller.subtitle
                    meta: page.controller.meta
                    circle: page.controller.circle
                    background: page.controller.background
                    playLabel: I18n.t("tunora.playAllCount", { count: String(page.songs.length) })
                    canPlay: page.songs.length > 0
                    extraLabel: page.controller.singerId !== 0 ? page.controller.singerName : ""
                    unit: page.unit
                    onPlay: page.controller.playAll()
                    onExtra: page.controller.openSinger(page.controller.singerId)
                }

                Text {
                    x: 30 * page.unit
                    height: 80 * page.unit
                    verticalAlignment: Text.AlignVCenter
                    visible: page.albums.length > 0
                    text: I18n.t("tunora.albumTitle")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.rpxFontSizeLarge * page.unit
                    font.weight: Font.DemiBold
                }

                ListView {
                    x: 30 * page.unit
                    width: parent.width - 30 * page.unit
                    height: 250 * page.unit
                    visible: page.albums.length > 0
                    orientation: ListView.Horizontal
                    spacing: 24 * page.unit
                    clip: true
                    model: page.albums

                    delegate: Column {
                        id: album

                        required property var modelData
                        required property int index

                        objectName: "tunoraAlbumCard_" + index
                        width: 180 * page.unit
                        spacing: 10 * page.unit

                        TunoraCover {
                            url: album.modelData.cover
                            size: 180
                            radius: 14
                            unit: page.unit
                        }

                        Text {
                            width: parent.width
                            text: album.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.text
                            font.pixelSize: Theme.rpxFontSizeSmall * page.unit
                        }

                        TapHandler {
                            onTapped: page.controller.openAlbum(album.modelData.id)
                        }
                    }
                }

                Text {
                    x: 30 * page.unit
                    height: 80 * page.unit
                    verticalAlignment: Text.AlignVCenter
                    visible: page.albums.length > 0 && page.songs.length > 0
                    text: I18n.t("tunora.hotTitle")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.rpxFontSizeLarge * page.unit
                    font.weight: Font.DemiBold
                }

                Repeater {
                    model: page.songs.length

                    TunoraSongTile {
                        required property int index

                        objectName: "tunoraDetailSong_" + index
                        width: body.width
                        player: page.controller.player
                        song: page.songs[index]
                        number: index + 1
                        queue: page.songs
                        source: page.controller.source
                        unit: page.unit
                    }
                }
            }
        }
    }
}
