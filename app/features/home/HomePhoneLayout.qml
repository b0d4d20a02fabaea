pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vantorell.Ui
import Vantorell.Home

// The home shell below the wide line: a navigation bar, the four tab pages (each built on its
// first visit, then kept so it keeps its state) and the tab bar.
Rectangle {
    id: phone

    required property HomeController controller

    objectName: "homePhone"
    color: Theme.surface

    readonly property int current: phone.controller.currentIndex
    readonly property var tab: phone.controller.tabs[current] || ({})

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Navigation bar of the selected tab; "mine" has none.
        Rectangle {
            objectName: "navBar"
            Layout.fillWidth: true
            Layout.preferredHeight: Rpx.statusBarHeight + Rpx.customBarHeight
            visible: phone.tab.id !== "mine"
            color: phone.tab.id === "compass" ? Theme.surface : Theme.pageBackground

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 0.5
                color: Theme.border
                visible: phone.tab.id !== "compass"
            }

            Text {
                objectName: "navBarTitle"
                anchors.centerIn: parent
                text: phone.tab.title || ""
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontSizeTitle
                font.weight: Font.DemiBold
                color: Theme.text
            }

            Row {
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                IconButton {
                    objectName: "navSearch"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: phone.tab.showSearch === true
                    icon: "search"
                    size: 22
                    onClicked: phone.controller.openSearch(phone.tab.id === "message" ? 1 : 2)
                }

                ShellAddMenu {
                    objectName: "navAddMenu"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: phone.tab.showAddMenu === true
                    controller: phone.controller
                    tabId: phone.tab.id || "message"
                    size: 24
                    tooltip: ""
                }
            }
        }

        StackLayout {
            objectName: "tabBodies"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: phone.current

            // Each tab's page is built on its first visit and then kept.
            Repeater {
                model: phone.controller.tabs.length

                Item {
                    id: tabBody

                    required property int index
                    readonly property bool shown: index === phone.current
                    property bool visited: false

                    onShownChanged: if (shown) visited = true
                    Component.onCompleted: visited = shown

                    Repeater {
                        model: tabBody.visited ? 1 : 0

                        SlotPage {
                            width: tabBody.width
                            height: tabBody.height
                            controller: phone.controller
                            slot: phone.controller.tabs[tabBody.index].id
                        }
                    }
                }
            }
        }

        // Tab bar.
        Rectangle {
            objectName: "tabBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 100 * Rpx.unit + Rpx.bottomSafeHeight
            color: Theme.surfaceSubtle

            Rectangle {
                width: parent.width
                height: 0.5
                color: Theme.border
            }

            Row {
                width: parent.width
                height: 100 * Rpx.unit

                Repeater {
                    model: phone.controller.tabs

                    TabBarButton {
                        required property var modelData
                        required property int index
                        width: parent.width / 4
                        height: parent.height
                        tab: modelData
                        selected: index === phone.current
                        badgeText: modelData.id === "message" ? phone.controller.badgeText : ""
                        onChosen: phone.controller.selectTab(index)
                    }
                }
            }
        }
    }
}
