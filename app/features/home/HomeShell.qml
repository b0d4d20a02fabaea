// qmllint disable unqualified
// Its layouts are components made by loaders, which Qt 6.4 cannot create as bound components,
// so they read this item by id.
import QtQuick
import QtQuick.Layouts
import Vantorell.Ui
import Vantorell.Home

// The page of "/": on a wide desktop window the desktop frame, otherwise the phone layout of
// a navigation bar, the four tab pages (all kept built, so each keeps its state) and the tab
// bar. The selected tab lives in the controller, so it survives crossing the wide line.
Item {
    id: shell

    required property HomeController controller
    readonly property bool wide: DesktopLayout.wide

    // The prompts that follow sign-in start after the shell's first frame.
    Component.onCompleted: controller.shellShown(shell)

    // On the phone layout a chosen row opens its own page.
    Connections {
        target: shell.controller
        enabled: !shell.wide

        function onConversationOpened(id) {
            shell.controller.openChat(id)
        }

        function onContactOpened(id) {
            shell.controller.openContactDetail(id)
        }
    }

    Loader {
        objectName: "homeLayout"
        anchors.fill: parent
        sourceComponent: shell.wide ? frameLayout : phoneLayout
    }

    Component {
        id: frameLayout

        DesktopFrame {
            controller: shell.controller
        }
    }

    Component {
        id: phoneLayout

        Rectangle {
            id: phone

            objectName: "homePhone"
            color: Theme.surface

            readonly property int current: shell.controller.currentIndex
            readonly property var tab: shell.controller.tabs[current] || ({})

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
                            onClicked: shell.controller.openSearch(phone.tab.id === "message" ? 1 : 2)
                        }

                        ShellAddMenu {
                            objectName: "navAddMenu"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: phone.tab.showAddMenu === true
                            controller: shell.controller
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

                    Repeater {
                        model: shell.controller.tabs.length

                        SlotPage {
                            required property int index
                            controller: shell.controller
                            slot: shell.controller.tabs[index].id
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
                            model: shell.controller.tabs

                            TabBarButton {
                                required property var modelData
                                required property int index
                                width: parent.width / 4
                                height: parent.height
                                tab: modelData
                                selected: index === phone.current
                                badgeText: modelData.id === "message" ? shell.controller.badgeText : ""
                                onChosen: shell.controller.selectTab(index)
                            }
                        }
                    }
                }
            }
        }
    }
}
