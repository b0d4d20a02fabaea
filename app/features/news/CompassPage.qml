pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.News

// The discover tab's body: the music entry, then the news entry. The shell draws the title.
Rectangle {
    id: page

    objectName: "compassPage"

    required property CompassController controller

    readonly property real unit: Rpx.unit

    color: Theme.surface

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height + 1, entries.implicitHeight)
        boundsBehavior: Flickable.DragOverBounds
        clip: true

        Column {
            id: entries

            width: parent.width

            Repeater {
                model: [
                    { key: "music", icon: "music", title: I18n.t("tunora.title") },
                    { key: "news", icon: "article", title: I18n.t("news.title") }
                ]

                Rectangle {
                    id: entry

                    required property var modelData

                    objectName: "compass_" + modelData.key
                    width: entries.width
                    height: 120 * page.unit
                    color: hover.hovered ? Theme.surfacePressed : Theme.surface

                    Rectangle {
                        id: tile

                        anchors.left: parent.left
                        anchors.leftMargin: 32 * page.unit
                        anchors.verticalCenter: parent.verticalCenter
                        width: 72 * page.unit
                        height: width
                        radius: Theme.radiusLarge
                        color: entry.modelData.key === "news" ? Theme.positiveTint
                                                              : Theme.primaryHover

                        KitIcon {
                            anchors.centerIn: parent
                            name: entry.modelData.icon
                            size: 40 * page.unit
                            color: entry.modelData.key === "news" ? Theme.positive : Theme.primary
                        }
                    }
                    Text {
                        anchors.left: tile.right
                        anchors.leftMargin: 24 * page.unit
                        anchors.right: chevron.left
                        anchors.rightMargin: 16 * page.unit
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.modelData.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.text
                        font.pixelSize: Theme.rpxFontSizeItem * page.unit
                    }
                    KitIcon {
                        id: chevron

                        anchors.right: parent.right
                        anchors.rightMargin: 32 * page.unit
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevronRight"
                        size: 16
                        color: Theme.textHint
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        anchors.left: tile.right
                        anchors.leftMargin: 24 * page.unit
                        anchors.right: parent.right
                        height: Theme.dividerThickness
                        color: Theme.divider
                    }
                    HoverHandler {
                        id: hover

                        cursorShape: Qt.PointingHandCursor
                    }
                    TapHandler {
                        onTapped: {
                            const wide = entry.DesktopLayout.wide
                            if (entry.modelData.key === "music")
                                page.controller.openMusic(wide)
                            else
                                page.controller.openNews(wide)
                        }
                    }
                }
            }
        }
    }
}
