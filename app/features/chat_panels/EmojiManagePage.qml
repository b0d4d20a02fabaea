pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vantorell.Ui
import Vantorell.ChatPanels

// The custom sticker page: the upload tile and the stickers; in manage mode a selection with
// move-to-front and delete.
Rectangle {
    id: page

    required property EmojiManageController controller
    // Design unit, no larger than on a 750-wide window so desktop panels keep their size.
    property real unit: Math.min(Rpx.unit, 1)

    readonly property CustomStickerList stickers: controller.stickers

    objectName: "emojiManagePage"
    color: Theme.surface

    Rectangle {
        id: bar

        width: parent.width
        height: Rpx.statusBarHeight + Rpx.customBarHeight
        color: Theme.pageBackground

        KitIcon {
            id: back

            objectName: "emojiManageBack"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            path: PanelPaths.back
            size: 20
            TapHandler {
                onTapped: page.controller.goBack()
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
        Text {
            objectName: "emojiManageTitle"
            anchors.centerIn: parent
            text: page.controller.title
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSizeTitle
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            id: tidy

            objectName: "emojiManageTidy"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: I18n.t(page.controller.manageMode ? "common.cancel" : "common.tidyUp")
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSizeSubhead
            color: page.stickers.hasValue ? Theme.text : Theme.textHint
            TapHandler {
                enabled: page.stickers.hasValue
                onTapped: page.controller.toggleManage()
            }
            HoverHandler {
                cursorShape: page.stickers.hasValue ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }
    }

    CircularSpinner {
        anchors.centerIn: parent
        width: 28
        height: 28
        visible: page.stickers.state === CustomStickerList.Loading && !page.stickers.hasValue
    }

    // The upload tile first, then the stickers, five to a row.
    Flickable {
        id: area

        objectName: "emojiManageGrid"
        anchors.top: bar.bottom
        anchors.bottom: actions.visible ? actions.top : parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 24 * page.unit
        visible: page.stickers.hasValue || page.stickers.state === CustomStickerList.Failed
        clip: true
        contentHeight: grid.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        readonly property real cell: (width - 4 * 24 * page.unit) / 5

        Grid {
            id: grid

            columns: 5
            spacing: 24 * page.unit

            Rectangle {
                objectName: "emojiUploadTile"
                width: area.cell
                height: area.cell
                radius: Theme.rpxRadiusMedium * page.unit
                border.color: Theme.border
                border.width: 1
                color: uploadHover.hovered ? Theme.hoverOverlaySoft : "transparent"

                KitIcon {
                    anchors.centerIn: parent
                    visible: !page.controller.busy
                    path: PanelPaths.plus
                    size: 50 * page.unit
                    color: Theme.textSecondary
                }
                CircularSpinner {
                    anchors.centerIn: parent
                    width: Math.max(18, 36 * page.unit)
                    height: width
                    visible: page.controller.busy
                }
                HoverHandler {
                    id: uploadHover

                    cursorShape: Qt.PointingHandCursor
                }
                TapHandler {
                    onTapped: page.controller.upload()
                }
            }

            Repeater {
                // A failed load leaves the upload tile alone.
                model: page.stickers.state === CustomStickerList.Failed ? null : page.stickers

                delegate: Item {
                    id: cell

                    required property int index
                    required property string src
                    required property var stickerId
                    // Re-read whenever the selection changes.
                    readonly property bool selected: page.controller.selectedIds.length > 0
                                                     && page.controller.isSelected(stickerId)

                    width: area.cell
                    height: area.cell

                    StickerTile {
                        anchors.fill: parent
                        src: cell.src
                        unit: page.unit
                        objectName: "manageTile" + cell.index
                        onTapped: page.controller.toggleSelected(cell.stickerId)
                    }
                    SelectionMark {
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        visible: page.controller.manageMode
                        selected: cell.selected
                        size: Math.max(16, 34 * page.unit)
                    }
                }
            }
        }
    }

    Row {
        id: actions

        objectName: "emojiManageActions"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16 + Rpx.bottomSafeHeight
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 16
        visible: page.controller.manageMode && page.controller.selectedIds.length > 0

        ActionButton {
            objectName: "emojiMoveTop"
            text: I18n.t("message.moveTop")
            enabled: !page.controller.busy
            onClicked: page.controller.moveToFront()
        }
        ActionButton {
            objectName: "emojiDelete"
            text: I18n.t("common.del") + "(" + page.controller.selectedIds.length + ")"
            enabled: !page.controller.busy
            danger: true
            onClicked: page.controller.removeSelected()
        }
    }
}
