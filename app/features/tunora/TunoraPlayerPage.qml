pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.Tunora

// The full player: the current song over its blurred cover, the spinning cover and the lyric
// as two pages, the title line, download and "more", the slider and the transport controls.
Rectangle {
    id: page

    required property TunoraPlayerPageController controller

    readonly property TunoraPlayerView player: controller.player
    readonly property var song: controller.song
    readonly property real unit: Rpx.unit
    readonly property string cover: song.songCoverImage || ""

    color: Theme.mediaBackground

    Text {
        objectName: "tunoraPlayerEmpty"
        anchors.centerIn: parent
        visible: !page.controller.hasSong
        text: I18n.t("tunora.emptyHint")
        textFormat: Text.PlainText
        color: Theme.textInverseSecondary
        font.pixelSize: Theme.rpxFontSizeBody * page.unit
    }

    ToolButton {

        background: Item {}
        anchors.left: parent.left
        anchors.leftMargin: 6
        y: Rpx.statusBarHeight + (Rpx.customBarHeight - height) / 2
        visible: !page.controller.hasSong
        contentItem: TunoraIcon { glyph: "chevronDown"; size: 24; color: Theme.textInverse }
        onClicked: page.controller.back()
    }

    Item {
        id: content

        anchors.fill: parent
        visible: page.controller.hasSong

        // The backdrop: the cover decoded tiny and enlarged reads as a strong blur.
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.musicBackdropTop }
                GradientStop { position: 1; color: Theme.musicBackdropBottom }
            }
        }

        Image {
            id: backdrop

            anchors.centerIn: parent
            width: parent.width * 1.3
            height: parent.height * 1.3
            visible: status === Image.Ready
            fillMode: Image.PreserveAspectCrop
            smooth: true
            asynchronous: true
            sourceSize.width: 24
            sourceSize.height: 24
            source: MediaSource.isWeb(page.cover) ? NetImage.source(page.cover) : ""
        }

        Rectangle {
            anchors.fill: parent
            visible: backdrop.visible
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.scrim }
                GradientStop { position: 1; color: Theme.scrimStrong }
            }
        }

        Item {
            id: bar

            width: parent.width
            height: Rpx.statusBarHeight + Rpx.customBarHeight

            ToolButton {
                id: tunoraPlayerBack

                background: Item {}
                objectName: "tunoraPlayerBack"
                anchors.left: parent.left
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                HoverTip {
                    target: tunoraPlayerBack
                    text: I18n.t("common.back")
                    shown: tunoraPlayerBack.hovered
                }
                contentItem: TunoraIcon { glyph: "chevronDown"; size: 24; color: Theme.textInverse }
                onClicked: page.controller.back()
            }

            Row {
                anchors.centerIn: parent
                spacing: 50 * page.unit

                Repeater {
                    model: [I18n.t("tunora.playerTabSong"), I18n.t("tunora.playerTabLyric")]

                    Column {
                        id: tab

                        required property string modelData
                        required property int index
                        readonly property bool active: pager.currentIndex === index

                        objectName: "tunoraPlayerTab_" + index
                        spacing: 6 * page.unit

                        Text {
                            text: tab.modelData
                            textFormat: Text.PlainText
                            color: tab.active ? Theme.textInverse : Theme.musicLyricDim
                            font.pixelSize: Theme.rpxFontSizeLarge * page.unit
                            font.bold: tab.active
                        }

                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 36 * page.unit
                            height: 4 * page.unit
                            radius: height / 2
                            visible: tab.active
                            color: Theme.textInverse
                        }

                        TapHandler {
                            onTapped: if (!tab.active) pager.currentIndex = tab.index
                        }
                    }
                }
            }

            ToolButton {
                id: tunoraPlayerShare

                background: Item {}
                objectName: "tunoraPlayerShare"
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                HoverTip {
                    target: tunoraPlayerShare
                    text: I18n.t("tunora.share")
                    shown: tunoraPlayerShare.hovered
                }
                contentItem: TunoraIcon { glyph: "share"; size: 22; color: Theme.textInverse }
                onClicked: page.controller.share(page)
            }
        }

        SwipeView {
            id: pager

            objectName: "tunoraPlayerPager"
            anchors.top: bar.bottom
            anchors.bottom: titleLine.top
            anchors.bottomMargin: 20 * page.unit
            width: parent.width
            clip: true

            Item {
                TunoraSpinningCover {
                    objectName: "tunoraSpinningCover"
                    anchors.centerIn: parent
                    width: Math.min(460 * page.unit, parent.width - 60 * page.unit, parent.height - 40 * page.unit)
                    height: width
                    url: page.cover
                    spinning: page.player.playing
                    unit: page.unit
                }
            }

            Item {
                CircularSpinner {
                    anchors.centerIn: parent
                    width: 40
                    height: 40
                    color: Theme.textInverse
                    visible: page.controller.lyricStatus === "loading"
                }

                Text {
                    anchors.centerIn: parent
                    visible: page.controller.lyricStatus === "failed"
                    text: I18n.t("tunora.noLyric")
                    textFormat: Text.PlainText
                    color: Theme.musicLyricDim
                    font.pixelSize: Theme.rpxFontSizeBody * page.unit
                }

                TunoraLyricView {
                    objectName: "tunoraLyricView"
                    anchors.fill: parent
                    visible: page.controller.lyricStatus === "loaded"
                    lines: page.controller.lyricLines
                    text: page.controller.lyricText
                    activeIndex: page.controller.activeLine
                    unit: page.unit
                    onLineTapped: function(index) { page.controller.seekLine(index) }
                }
            }
        }

        Column {
            id: titleLine

            anchors.bottom: actions.top
            anchors.bottomMargin: 10 * page.unit
            x: 40 * page.unit
            width: parent.width - 80 * page.unit
            spacing: 8 * page.unit
            // Only on the song tab; the space stays so the pager keeps its size.
            opacity: pager.currentIndex === 0 ? 1 : 0

            Text {
                objectName: "tunoraPlayerTitle"
                width: parent.width
                text: page.song.songName || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.textInverse
                font.pixelSize: Theme.rpxFontSizeHeadline * page.unit
                font.bold: true
            }

            Text {
                width: parent.width
                text: page.controller.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.textInverseSecondary
                font.pixelSize: Theme.rpxFontSizeBody * page.unit
            }

            Text {
                objectName: "tunoraPlayerLyricLine"
                width: parent.width
                text: page.controller.lyricLine
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.musicLyricDim
                font.pixelSize: Theme.rpxFontSizeSmall * page.unit
            }
        }

        Row {
            id: actions

            anchors.bottom: sliderRow.top
            x: 20 * page.unit
            spacing: 20 * page.unit

            ToolButton {

                background: Item {}
                id: downloadButton

                objectName: "tunoraPlayerDownload"
                width: 80 * page.unit
                height: width
                HoverTip {
                    target: downloadButton
                    text: page.controller.downloadStatus === "done" ? I18n.t("tunora.downloaded")
                          : I18n.t("tunora.download")
                    shown: downloadButton.hovered
                }
                contentItem: Item {
                    TunoraIcon {
                        anchors.centerIn: parent
                        visible: page.controller.downloadStatus !== "downloading"
                        glyph: page.controller.downloadStatus === "done" ? "downloadDone" : "download"
                        size: 44 * page.unit
                        color: page.controller.downloadStatus === "done" ? Theme.musicAccent : Theme.textInverse
                    }

                    CircularSpinner {
                        anchors.centerIn: parent
                        width: 40 * page.unit
                        height: width
                        color: Theme.textInverse
                        strokeWidth: 3
                        visible: page.controller.downloadStatus === "downloading"
                    }
                }
                onClicked: page.controller.download()
            }

            ToolButton {
                id: tunoraPlayerMore

                background: Item {}
                objectName: "tunoraPlayerMore"
                width: 80 * page.unit
                height: width
                HoverTip {
                    target: tunoraPlayerMore
                    text: I18n.t("tunora.more")
                    shown: tunoraPlayerMore.hovered
                }
                contentItem: TunoraIcon { glyph: "more"; size: 44 * page.unit; color: Theme.textInverse; lineWidth: 3 }
                onClicked: {
                    const c = page.controller
                    Dialogs.showAppSheet(tunoraPlayerMore, moreSheet, Theme.surface,
                                         { isScrollControlled: true, topRadius: 12,
                                           properties: { canViewSinger: c.canViewSinger,
                                                         canViewAlbum: c.canViewAlbum } })
                        .then(function(choice) {
                            if (choice === "singer")
                                c.viewSinger()
                            else if (choice === "album")
                                c.viewAlbum()
                            else if (choice === "lyric")
                                c.copyLyric()
                        })
                }
            }
        }

        Item {
            id: sliderRow

            anchors.bottom: controls.top
            x: 40 * page.unit
            width: parent.width - 80 * page.unit
            height: 90 * page.unit

            Slider {
                id: slider

                objectName: "tunoraPlayerSlider"
                width: parent.width
                from: 0
                to: page.controller.sliderMaximum
                value: page.controller.sliderValue
                onMoved: page.controller.dragTo(value)
                onPressedChanged: if (!pressed) page.controller.endDrag()
            }

            Text {
                objectName: "tunoraPlayerPosition"
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                text: page.controller.valueText
                textFormat: Text.PlainText
                color: Theme.textInverseSecondary
                font.pixelSize: Theme.rpxFontSizeTiny * page.unit
            }

            Text {
                objectName: "tunoraPlayerDuration"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                text: page.controller.durationText
                textFormat: Text.PlainText
                color: Theme.textInverseSecondary
                font.pixelSize: Theme.rpxFontSizeTiny * page.unit
            }
        }

        Row {
            id: controls

            // A pane narrower than the width it reports (Discover's beside its 500-wide list
            // on a 900 window) closes the gaps so the row stays within the slider's width.
            readonly property real buttonsWidth: tunoraPlayerMode.width + tunoraPlayerPrevious.width
                + tunoraPlayerToggle.width + tunoraPlayerNext.width + tunoraPlayerQueue.width

            anchors.bottom: parent.bottom
            anchors.bottomMargin: 50 * page.unit + Rpx.bottomSafeHeight
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Math.max(0, Math.min(40 * page.unit, (sliderRow.width - buttonsWidth) / 4))

            ToolButton {
                id: tunoraPlayerMode

                background: Item {}
                objectName: "tunoraPlayerMode"
                anchors.verticalCenter: parent.verticalCenter
                HoverTip {
                    target: tunoraPlayerMode
                    text: page.player.mode === "single" ? I18n.t("tunora.modeSingle")
                          : page.player.mode === "shuffle" ? I18n.t("tunora.modeShuffle")
                          : I18n.t("tunora.modeOrder")
                    shown: tunoraPlayerMode.hovered
                }
                contentItem: TunoraIcon {
                    glyph: page.player.mode === "single" ? "repeatOne"
                         : page.player.mode === "shuffle" ? "shuffle" : "repeat"
                    size: 44 * page.unit
                    color: Theme.textInverse
                }
                onClicked: page.player.cycleMode()
            }

            ToolButton {
                id: tunoraPlayerPrevious

                background: Item {}
                objectName: "tunoraPlayerPrevious"
                anchors.verticalCenter: parent.verticalCenter
                HoverTip {
                    target: tunoraPlayerPrevious
                    text: I18n.t("tunora.previous")
                    shown: tunoraPlayerPrevious.hovered
                }
                contentItem: TunoraIcon { glyph: "previous"; size: 52 * page.unit; color: Theme.textInverse }
                onClicked: page.player.previous()
            }

            RoundButton {
                id: tunoraPlayerToggle

                objectName: "tunoraPlayerToggle"
                anchors.verticalCenter: parent.verticalCenter
                width: 130 * page.unit
                height: width
                HoverTip {
                    target: tunoraPlayerToggle
                    text: page.player.playing ? I18n.t("tunora.pause") : I18n.t("tunora.play")
                    shown: tunoraPlayerToggle.hovered
                }
                background: Rectangle { radius: width / 2; color: Theme.musicAccent }
                contentItem: TunoraIcon {
                    glyph: page.player.playing ? "pause" : "play"
                    size: 60 * page.unit
                    color: Theme.textInverse
                }
                onClicked: page.player.toggle()
            }

            ToolButton {
                id: tunoraPlayerNext

                background: Item {}
                objectName: "tunoraPlayerNext"
                anchors.verticalCenter: parent.verticalCenter
                HoverTip {
                    target: tunoraPlayerNext
                    text: I18n.t("tunora.next")
                    shown: tunoraPlayerNext.hovered
                }
                contentItem: TunoraIcon { glyph: "next"; size: 52 * page.unit; color: Theme.textInverse }
                onClicked: page.player.next()
            }

            ToolButton {
                id: tunoraPlayerQueue

                background: Item {}
                objectName: "tunoraPlayerQueue"
                anchors.verticalCenter: parent.verticalCenter
                HoverTip {
                    target: tunoraPlayerQueue
                    text: I18n.t("tunora.playlistTitle")
                    shown: tunoraPlayerQueue.hovered
                }
                contentItem: TunoraIcon { glyph: "queue"; size: 44 * page.unit; color: Theme.textInverse }
                onClicked: Dialogs.showAppSheet(page, queueSheet, Theme.surface,
                                                { isScrollControlled: true, topRadius: 12,
                                                  properties: { player: page.player } })
            }
        }
    }

    Component {
        id: queueSheet

        TunoraQueueSheet { player: page.player }
    }

    Component {
        id: moreSheet

        TunoraMoreSheet {}
    }
}
