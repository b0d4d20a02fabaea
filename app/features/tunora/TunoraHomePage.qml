pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.Tunora

// The music home: the search pill, banners, daily and hot songs, song sheets and singers,
// each section showing as soon as its list is there (its placeholder while it loads and has
// nothing yet). Pull down to reload; everything empty after loading shows the retry view.
Rectangle {
    id: page

    required property TunoraHomePageController controller

    readonly property TunoraHomeController home: controller.home
    readonly property real unit: Rpx.unit
    readonly property string dailyTitle: home.dailyFromTop ? I18n.t("tunora.newSongsTitle")
                                                            : I18n.t("tunora.dailyTitle")
    readonly property bool refreshing: Object.keys(home.pending).length > 0

    // Read inside bindings: they follow the pending sections.
    function isPending(section: string): bool {
        return home.pending[section] === true
    }

    color: Theme.surface

    TunoraScaffold {
        anchors.fill: parent
        player: page.controller.player
        title: I18n.t("tunora.title")
        canGoBack: page.controller.canGoBack
        onBack: page.controller.back()

        actions: ToolButton {
            id: tunoraOpenDownloads

            objectName: "tunoraOpenDownloads"
            HoverTip {
                target: tunoraOpenDownloads
                text: I18n.t("tunora.downloadsTitle")
                shown: tunoraOpenDownloads.hovered
            }
            contentItem: TunoraIcon {
                glyph: "download"
                size: 22
                color: Theme.text
            }
            onClicked: page.controller.openDownloads()
        }

        // Made only when everything failed.
        Repeater {
            model: page.home.failed ? 1 : 0

            Item {
                anchors.fill: parent

                Column {
                    anchors.centerIn: parent
                    spacing: 24 * page.unit

                    TunoraIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        glyph: "cloudOff"
                        size: 96 * page.unit
                        color: Theme.textHint
                    }

                    Text {
                        objectName: "tunoraHomeFailed"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: I18n.t("tunora.emptyHint")
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        font.pixelSize: Theme.rpxFontSizeBody * page.unit
                    }

                    KitButton {
                        objectName: "tunoraHomeRetry"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: I18n.t("common.retry")
                        onClicked: page.home.reload()
                    }
                }
            }
        }

        Flickable {
            id: list

            objectName: "tunoraHomeList"
            anchors.fill: parent
            visible: !page.home.failed
            contentHeight: sections.height + 30 * page.unit
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}

            // Pulled far enough down and let go: reload.
            onDragEnded: if (contentY < -120 * page.unit) page.home.reload()

            // Made while pulled down during a reload.
            Repeater {
                model: list.contentY < -20 && page.refreshing ? 1 : 0

                CircularSpinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: -height - 10
                    width: 28
                    height: 28
                }
            }

            Column {
                id: sections

                width: list.width

                // The search pill: a button, not a field.
                Item {
                    width: parent.width
                    height: 110 * page.unit

                    Rectangle {
                        objectName: "tunoraSearchPill"
                        anchors.fill: parent
                        anchors.margins: 20 * page.unit
                        anchors.leftMargin: 30 * page.unit
                        anchors.rightMargin: 30 * page.unit
                        radius: height / 2
                        color: Theme.surfaceMuted

                        Row {
                            anchors.left: parent.left
                            anchors.leftMargin: 30 * page.unit
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 14 * page.unit

                            KitIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "search"
                                size: 32 * page.unit
                                color: Theme.textSecondary
                            }

                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: I18n.t("tunora.searchHint")
                                textFormat: Text.PlainText
                                color: Theme.textSecondary
                                font.pixelSize: Theme.rpxFontSizeBody * page.unit
                            }
                        }

                        TapHandler {
                            onTapped: page.controller.openSearch()
                        }
                    }
                }

                // Banners.
                Item {
                    width: parent.width
                    height: visible ? bannerStrip.height + (dots.visible ? 40 * page.unit : 20 * page.unit) : 0
                    visible: page.home.banners.length > 0

                    ListView {
                        id: bannerStrip

                        objectName: "tunoraBanners"
                        // As wide as on the window's first width, centred on a wider one: a
                        // banner across a wide window would be a picture taller than the list.
                        // Never below 0 while the column has no width yet: a strip of saved
                        // banners laid out at a negative width snaps from a wrong place, and
                        // its refill can then run without end.
                        width: Math.max(0, Math.min(parent.width - 60 * page.unit, 690 * page.unit))
                        x: Math.round((parent.width - width) / 2)
                        height: Math.round(width * 0.38)
                        orientation: ListView.Horizontal
                        snapMode: ListView.SnapOneItem
                        highlightRangeMode: ListView.StrictlyEnforceRange
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        // Banners and cards off screen are made when scrolled to, not with the
                        // first frame: each is a picture to fetch and decode.
                        cacheBuffer: 0
                        model: page.home.banners

                        delegate: Item {
                            id: banner

                            required property var modelData
                            required property int index

                            objectName: "tunoraBanner_" + index
                            width: bannerStrip.width
                            height: bannerStrip.height

                            TunoraCover {
                                anchors.fill: parent
                                url: banner.modelData.image
                                radius: 16
                                unit: page.unit
                            }

                            Rectangle {
                                anchors.bottom: parent.bottom
                                width: parent.width
                                height: 80 * page.unit
                                radius: 16 * page.unit
                                visible: banner.modelData.title !== ""
                                gradient: Gradient {
                                    GradientStop { position: 0; color: "transparent" }
                                    GradientStop { position: 1; color: Theme.mediaScrim }
                                }

                                Text {
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.bottom: parent.bottom
                                    anchors.margins: 20 * page.unit
                                    text: banner.modelData.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    color: Theme.textInverse
                                    font.pixelSize: Theme.rpxFontSizeBody * page.unit
                                }
                            }

                            TapHandler {
                                onTapped: page.controller.tapBanner(banner.modelData.songId)
                            }
                        }
                    }

                    Row {
                        id: dots

                        objectName: "tunoraBannerDots"
                        anchors.top: bannerStrip.bottom
                        anchors.topMargin: 14 * page.unit
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: page.home.banners.length > 1
                        spacing: 8 * page.unit

                        Repeater {
                            model: page.home.banners.length

                            Rectangle {
                                required property int index

                                width: index === bannerStrip.currentIndex ? 28 * page.unit : 10 * page.unit
                                height: 10 * page.unit
                                radius: height / 2
                                color: index === bannerStrip.currentIndex ? Theme.musicAccent : Theme.dividerStrong

                                Behavior on width { NumberAnimation { duration: 200 } }
                            }
                        }
                    }
                }

                HomePlaceholder {
                    visible: page.home.banners.length === 0 && page.isPending("banners")
                    kind: "banners"
                }

                // Daily and hot songs: the first rows, the whole list as the queue.
                Repeater {
                    model: [
                        { key: "daily", title: page.dailyTitle, songs: page.home.daily, rows: 3 },
                        { key: "hot", title: I18n.t("tunora.hotTitle"), songs: page.home.hot, rows: 5 }
                    ]

                    Column {
                        id: songSection

                        required property var modelData

                        objectName: "tunoraSection_" + modelData.key
                        width: sections.width

                        Column {
                            width: parent.width
                            visible: songSection.modelData.songs.length > 0

                            TunoraSectionHeader {
                                objectName: "tunoraHeader_" + songSection.modelData.key
                                title: songSection.modelData.title
                                action: I18n.t("tunora.playAll")
                                unit: page.unit
                                onActionTapped: page.controller.player.playSongs(songSection.modelData.songs, 0,
                                                                                 songSection.modelData.title)
                            }

                            Repeater {
                                model: Math.min(songSection.modelData.rows, songSection.modelData.songs.length)

                                TunoraSongTile {
                                    required property int index

                                    objectName: "tunoraSong_" + songSection.modelData.key + "_" + index
                                    width: sections.width
                                    player: page.controller.player
                                    song: songSection.modelData.songs[index]
                                    number: index + 1
                                    queue: songSection.modelData.songs
                                    source: songSection.modelData.title
                                    unit: page.unit
                                }
                            }

                            Rectangle {
                                width: parent.width
                                height: 16 * page.unit
                                color: Theme.surfaceSubtle
                            }
                        }

                        HomePlaceholder {
                            visible: songSection.modelData.songs.length === 0
                                     && page.isPending(songSection.modelData.key)
                            kind: "songs"
                        }
                    }
                }

                // Song sheets and singers: horizontal rows of every item.
                Repeater {
                    model: [
                        { key: "sheets", title: I18n.t("tunora.sheetsTitle"), items: page.home.sheets },
                        { key: "singers", title: I18n.t("tunora.singersTitle"), items: page.home.singers }
                    ]

                    Column {
                        id: cardSection

                        required property var modelData
                        readonly property bool singers: modelData.key === "singers"
                        // Below the fold on the first frame: its cards and pictures are made
                        // once the list scrolls within reach, and then kept. (Laid out after
                        // the search pill, so a y of 0 is a column not laid out yet.)
                        readonly property bool near: y > 0 && y < list.contentY + list.height + 100 * page.unit
                        property bool made: false

                        objectName: "tunoraSection_" + modelData.key
                        width: sections.width
                        onNearChanged: if (near) made = true

                        Item {
                            id: cardBox

                            width: parent.width
                            // The header, the row of cards and the gap under the sheets.
                            height: (90 + (cardSection.singers ? 220 : 306)) * page.unit
                            visible: cardSection.modelData.items.length > 0

                            Repeater {
                                model: cardSection.made && cardBox.visible ? 1 : 0

                                // Sized from the box by name: a delegate made or let go by the
                                // repeater has no parent for a moment.
                                Column {
                                    width: cardBox.width

                                    TunoraSectionHeader {
                                        title: cardSection.modelData.title
                                        unit: page.unit
                                    }

                                    ListView {
                                        x: 30 * page.unit
                                        width: parent.width - 30 * page.unit
                                        height: (cardSection.singers ? 220 : 290) * page.unit
                                        orientation: ListView.Horizontal
                                        spacing: 24 * page.unit
                                        clip: true
                                        cacheBuffer: 0
                                        model: cardSection.modelData.items

                                        delegate: Column {
                                            id: card

                                            required property var modelData
                                            required property int index

                                            objectName: "tunoraCard_" + cardSection.modelData.key + "_" + index
                                            width: (cardSection.singers ? 150 : 200) * page.unit
                                            spacing: 10 * page.unit

                                            TunoraCover {
                                                url: cardSection.singers ? card.modelData.avatar : card.modelData.cover
                                                size: cardSection.singers ? 150 : 200
                                                radius: 14
                                                circle: cardSection.singers
                                                shadow: !cardSection.singers
                                                unit: page.unit
                                            }

                                            Text {
                                                width: parent.width
                                                text: card.modelData.name
                                                textFormat: Text.PlainText
                                                wrapMode: Text.Wrap
                                                elide: Text.ElideRight
                                                maximumLineCount: cardSection.singers ? 1 : 2
                                                horizontalAlignment: cardSection.singers ? Text.AlignHCenter : Text.AlignLeft
                                                color: Theme.text
                                                font.pixelSize: Theme.rpxFontSizeSmall * page.unit
                                            }

                                            TapHandler {
                                                onTapped: cardSection.singers ? page.controller.openSinger(card.modelData.id)
                                                                              : page.controller.openSheet(card.modelData.id)
                                            }
                                        }
                                    }

                                    Rectangle {
                                        width: parent.width
                                        height: cardSection.singers ? 0 : 16 * page.unit
                                        color: Theme.surfaceSubtle
                                    }
                                }
                            }
                        }

                        HomePlaceholder {
                            visible: cardSection.modelData.items.length === 0
                                     && page.isPending(cardSection.modelData.key)
                            kind: cardSection.modelData.key
                        }
                    }
                }
            }
        }
    }

    // Grey blocks without text while a section with nothing to show loads; its rows are made
    // only then.
    component HomePlaceholder: Column {
        id: holder

        property string kind

        objectName: "tunoraPlaceholder_" + kind
        width: sections.width
        spacing: 20 * page.unit
        topPadding: 20 * page.unit
        bottomPadding: 20 * page.unit

        Rectangle {
            x: 30 * page.unit
            width: holder.width - 60 * page.unit
            height: holder.kind === "banners" ? Math.round(width * 0.38) : 34 * page.unit
            radius: 12 * page.unit
            color: Theme.surfaceMuted
        }

        Repeater {
            model: !holder.visible ? 0 : holder.kind === "songs" ? 3 : holder.kind === "sheets" ? 3
                                                                 : holder.kind === "singers" ? 1 : 0

            Row {
                x: 30 * page.unit
                spacing: 20 * page.unit

                Rectangle {
                    width: holder.kind === "songs" ? holder.width - 60 * page.unit : 200 * page.unit
                    height: holder.kind === "songs" ? 80 * page.unit : 200 * page.unit
                    radius: 10 * page.unit
                    color: Theme.surfaceMuted
                }

                Rectangle {
                    visible: holder.kind !== "songs"
                    width: 200 * page.unit
                    height: 200 * page.unit
                    radius: 10 * page.unit
                    color: Theme.surfaceMuted
                }
            }
        }
    }
}
