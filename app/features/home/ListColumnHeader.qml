import QtQuick
import Vantorell.Ui
import Vantorell.Home

// The grey header over a list column: a search box that opens the search page, and the add
// menu of the column's tab.
Rectangle {
    id: header

    required property HomeController controller
    // 1 searches conversations, 2 contacts.
    property int searchType: 1
    property string tabId: "message"

    height: 96 * Rpx.unit
    color: Theme.pageBackground

    Rectangle {
        id: searchBox

        objectName: "columnSearch"
        anchors.left: parent.left
        anchors.leftMargin: 20 * Rpx.unit
        anchors.right: addMenu.left
        anchors.rightMargin: 12 * Rpx.unit
        anchors.verticalCenter: parent.verticalCenter
        height: 60 * Rpx.unit
        radius: Theme.radiusMedium
        color: Theme.surface
        border.color: activeFocus ? Theme.primary : "transparent"
        border.width: 1.5
        activeFocusOnTab: true
        Keys.onReturnPressed: header.controller.openSearch(header.searchType)
        Keys.onSpacePressed: header.controller.openSearch(header.searchType)

        Row {
            anchors.centerIn: parent
            spacing: 6

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 16
                color: Theme.textSecondary
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.t("common.search")
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontSizeBody
                color: Theme.textSecondary
            }
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }

        TapHandler {
            onTapped: header.controller.openSearch(header.searchType)
        }
    }

    ShellAddMenu {
        id: addMenu

        objectName: "columnAddMenu"
        anchors.right: parent.right
        anchors.rightMargin: 20 * Rpx.unit
        anchors.verticalCenter: parent.verticalCenter
        controller: header.controller
        tabId: header.tabId
        size: 46 * Rpx.unit
        tooltip: ""
    }
}
