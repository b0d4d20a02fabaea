pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vantorell.Ui
import Vantorell.ChatPanels

// The emoji panel's custom sticker page: the manage tile, then the user's stickers.
Item {
    id: page

    required property EmojiPanelController controller
    property real unit: Rpx.unit

    readonly property CustomStickerList stickers: controller.stickers

    CircularSpinner {
        anchors.centerIn: parent
        width: 40 * page.unit
        height: 40 * page.unit
        visible: page.stickers.state === CustomStickerList.Loading
    }

    // A failed load: its text, and a tap on it asks again.
    Column {
        objectName: "stickersFailed"
        anchors.centerIn: parent
        spacing: 8
        visible: page.stickers.state === CustomStickerList.Failed

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.t("common.diyEmoji")
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.pixelSize: Math.max(Theme.fontSizeCaption, Theme.typeSize(Theme.rpxFontSizeSmall, page.unit, DesktopFlags.features))
        }
        KitIcon {
            objectName: "stickersRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            name: "refresh"
            size: 20
            color: Theme.textSecondary
            TapHandler {
                onTapped: page.controller.retryStickers()
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }

    // The manage tile first, then the stickers, five to a row.
    Flickable {
        id: area

        objectName: "stickerGrid"
        anchors.fill: parent
        anchors.margins: 20 * page.unit
        visible: page.stickers.state === CustomStickerList.Loaded
        clip: true
        contentHeight: grid.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        readonly property real cell: (width - 4 * 20 * page.unit) / 5

        Grid {
            id: grid

            columns: 5
            spacing: 20 * page.unit

            Rectangle {
                objectName: "stickerManageTile"
                width: area.cell
                height: area.cell
                radius: Theme.rpxRadiusMedium * page.unit
                color: manageHover.hovered ? Theme.hoverOverlaySoft : "transparent"
                border.color: Theme.border
                border.width: 1

                KitIcon {
                    anchors.centerIn: parent
                    path: PanelPaths.plus
                    size: 44 * page.unit
                    color: Theme.textSecondary
                }
                HoverHandler {
                    id: manageHover

                    cursorShape: Qt.PointingHandCursor
                }
                TapHandler {
                    onTapped: page.controller.openManage()
                }
            }

            Repeater {
                model: page.stickers

                delegate: StickerTile {
                    required property int index

                    width: area.cell
                    height: area.cell
                    unit: page.unit
                    objectName: "stickerTile" + index
                    onTapped: page.controller.chooseSticker(index)
                }
            }
        }
    }
}
