pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vantorell.Ui
import Vantorell.ChatPanels

// The emoji panel under the composer's row: the selected page over a tab strip of the recent
// page, the custom stickers and the ten categories.
Rectangle {
    id: panel

    required property EmojiPanelController controller
    // Design unit; the composer passes its own.
    // Design unit, no larger than on a 750-wide window so desktop panels keep their size.
    property real unit: Math.min(Rpx.unit, 1)
    // The window's height, for the 40 % limit.
    property real windowHeight: Window.height > 0 ? Window.height : 800

    readonly property int tab: controller.tab
    // The controller's tab values of the two pages that are not categories.
    readonly property int recentTab: -1
    readonly property int stickerTab: -2
    readonly property string emojiFont: "Noto Color Emoji"

    objectName: "emojiPanel"
    implicitHeight: Math.min(560 * unit, windowHeight * 0.4)
    color: Theme.surfaceMuted

    Item {
        id: pageArea

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: divider.top

        // Category and recent pages: 8 columns.
        GridView {
            id: emojiGrid

            objectName: "emojiGrid"
            anchors.fill: parent
            anchors.margins: 16 * panel.unit
            visible: panel.tab !== panel.stickerTab
            clip: true
            model: panel.controller.page
            cellWidth: width / 8
            cellHeight: Math.max(cellWidth, 52 * panel.unit + 16 * panel.unit)
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            delegate: Item {
                id: cell

                required property string glyph
                required property int index

                width: emojiGrid.cellWidth
                height: emojiGrid.cellHeight
                objectName: "emojiCell" + index

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 4
                    radius: Theme.radiusLarge
                    color: cellHover.hovered && cell.glyph !== "" ? Theme.hoverOverlay : "transparent"
                }
                Text {
                    anchors.centerIn: parent
                    text: cell.glyph
                    textFormat: Text.PlainText
                    font.family: panel.emojiFont
                    font.pixelSize: 52 * panel.unit
                }
                HoverHandler {
                    id: cellHover

                    cursorShape: cell.glyph !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
                TapHandler {
                    enabled: cell.glyph !== ""
                    onTapped: panel.controller.chooseEmoji(cell.glyph)
                }
            }
        }

        Text {
            objectName: "emojiRecentEmpty"
            anchors.centerIn: parent
            visible: panel.tab === panel.recentTab && emojiGrid.count === 0
            text: I18n.t("chat.emojiRecentEmpty")
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.pixelSize: Math.max(Theme.fontSizeCaption, Theme.typeSize(Theme.rpxFontSizeSmall, panel.unit, DesktopFlags.features))
        }

        StickerPage {
            anchors.fill: parent
            visible: panel.tab === panel.stickerTab
            controller: panel.controller
            unit: panel.unit
        }
    }

    Rectangle {
        id: divider

        anchors.bottom: tabStrip.top
        width: parent.width
        height: 1
        color: Theme.border
    }

    ListView {
        id: tabStrip

        objectName: "emojiTabs"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 84 * panel.unit
        orientation: ListView.Horizontal
        clip: true
        leftMargin: 16 * panel.unit
        rightMargin: 16 * panel.unit
        boundsBehavior: Flickable.StopAtBounds
        // Recent, stickers, then the categories.
        model: 2 + panel.controller.categories.length

        delegate: Rectangle {
            id: tabItem

            required property int index
            readonly property int tabValue: index === 0 ? panel.recentTab
                : (index === 1 ? panel.stickerTab : index - 2)
            readonly property bool selected: panel.tab === tabValue
            readonly property var category: index >= 2 ? panel.controller.categories[index - 2] : null

            objectName: "emojiTab" + tabValue
            width: 72 * panel.unit
            height: tabStrip.height
            radius: Theme.rpxRadiusMedium * panel.unit
            color: selected ? Theme.surface : (tabHover.hovered ? Theme.hoverOverlaySoft : "transparent")
            Accessible.role: Accessible.PageTab
            Accessible.name: tabItem.category ? tabItem.category.name
                : I18n.t(tabItem.index === 0 ? "chat.emojiRecent" : "common.diyEmoji")
            Accessible.selected: tabItem.selected

            KitIcon {
                anchors.centerIn: parent
                visible: tabItem.index < 2
                path: tabItem.index === 0 ? PanelPaths.history : PanelPaths.heart
                size: 40 * panel.unit
                lineWidth: 1.8
                color: tabItem.selected ? Theme.text : Theme.textSecondary
            }
            Text {
                anchors.centerIn: parent
                visible: tabItem.category !== null
                text: tabItem.category ? tabItem.category.icon : ""
                textFormat: Text.PlainText
                font.family: panel.emojiFont
                font.pixelSize: 38 * panel.unit
            }
            HoverHandler {
                id: tabHover

                cursorShape: Qt.PointingHandCursor
            }
            TapHandler {
                onTapped: panel.controller.selectTab(tabItem.tabValue)
            }
            HoverTip {
                target: tabItem
                text: tabItem.Accessible.name
                shown: tabHover.hovered
            }
        }
    }
}
