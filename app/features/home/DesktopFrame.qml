// qmllint disable unqualified
// Its layouts are components made by loaders, which Qt 6.4 cannot create as bound components,
// so they read this item by id.
import QtQuick
import Vantorell.Ui
import Vantorell.Home

// The two-pane frame of a wide desktop window: the rail of tabs, the active tab's list
// column (or panel) and the content pane. Reports a layout width of 420 to its contents; the
// pane reports 500. Counted while mounted, so the desktop shell gives it the whole window.
DesktopFrameScope {
    id: frame

    required property HomeController controller
    property string conversationId: ""
    // A routed page to show in the right pane instead of the section's own content.
    property Item pane: null
    property string section: ""
    property string paneId: ""
    // The frame stands for another route than "/": choosing a rail tab goes home.
    property bool fromRoute: false

    property string selectedConversation: conversationId
    property string selectedContact: ""

    // The stored tab and the tab list are read into the result, so the compiled binding keeps
    // them as dependencies (bare reads of them were dropped and the rail did not switch).
    readonly property int activeIndex: {
        const current = controller.currentIndex
        const count = controller.tabs.length
        return count > 0 ? controller.activeIndex(section) : current
    }
    readonly property string activeId: (controller.tabs[activeIndex] || {}).id || "message"

    objectName: "desktopFrame"
    Rpx.reportedWidth: 420

    // A new conversation from the route moves the selection; none keeps it.
    onConversationIdChanged: if (conversationId.length > 0) selectedConversation = conversationId

    function selectConversation(id) {
        if (id !== selectedConversation)
            selectedConversation = id
    }

    function selectContact(id) {
        if (id !== selectedContact)
            selectedContact = id
    }

    // Rows chosen in the list columns: in place without a pane, else through their routes.
    Connections {
        target: frame.controller

        function onConversationOpened(id) {
            if (frame.pane === null)
                frame.selectConversation(id)
            else
                frame.controller.openChat(id)
        }

        function onContactOpened(id) {
            if (frame.pane === null)
                frame.selectContact(id)
            else
                frame.controller.openContactDetail(id)
        }

        function onContactGone(id) {
            if (id === frame.selectedContact)
                frame.selectedContact = ""
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    // Rail.
    Rectangle {
        id: rail

        objectName: "desktopRail"
        width: 60
        height: parent.height
        color: Theme.pageBackground

        Column {
            width: parent.width
            y: 14
            spacing: 0

            Item {
                width: parent.width
                height: 64 * Rpx.unit + 18

                HoverHighlight {
                    objectName: "railAvatar"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 64 * Rpx.unit
                    height: 64 * Rpx.unit
                    radius: frame.controller.circleAvatar ? width / 2 : Theme.radiusMedium

                    UserAvatar {
                        anchors.fill: parent
                        size: 64 * Rpx.unit
                        source: frame.controller.avatar
                        round: frame.controller.circleAvatar
                    }

                    TapHandler {
                        onTapped: frame.controller.openProfile()
                    }
                }
            }

            Repeater {
                model: frame.controller.tabs

                RailItem {
                    required property var modelData
                    required property int index
                    tab: modelData
                    active: index === frame.activeIndex
                    badgeText: modelData.id === "message" ? frame.controller.badgeText : ""
                    onChosen: frame.controller.chooseRailTab(index,
                        frame.fromRoute || frame.conversationId.length > 0)
                }
            }
        }

        IconButton {
            objectName: "railSettings"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 14
            icon: "menu"
            size: 22
            color: Theme.navIcon
            tooltip: I18n.t("user.setting")
            onClicked: frame.controller.openSettings()
        }
    }

    Rectangle {
        id: railDivider

        x: rail.width
        width: 0.5
        height: parent.height
        color: Theme.border
    }

    Loader {
        objectName: "frameBody"
        x: rail.width + railDivider.width
        width: parent.width - x
        height: parent.height
        sourceComponent: frame.activeId === "message" ? messageBody
                         : frame.activeId === "contacts" ? contactsBody : panelBody
    }

    Component {
        id: messageBody

        Item {
            Rectangle {
                id: messageColumn

                width: 300
                height: parent.height
                color: Theme.surfaceSubtle

                ListColumnHeader {
                    id: messageHeader

                    width: parent.width
                    controller: frame.controller
                    searchType: 1
                    tabId: "message"
                }

                SlotPage {
                    objectName: "messageColumn"
                    anchors.top: messageHeader.bottom
                    anchors.bottom: parent.bottom
                    width: parent.width
                    controller: frame.controller
                    slot: "message"
                    args: ({ desktop: true,
                             selectedId: frame.pane ? frame.paneId : frame.selectedConversation })
                }
            }

            Rectangle {
                id: messageDivider

                x: messageColumn.width
                width: 0.5
                height: parent.height
                color: Theme.border
            }

            Item {
                x: messageColumn.width + messageDivider.width
                width: parent.width - x
                height: parent.height

                PaneHost {
                    anchors.fill: parent
                    visible: frame.pane !== null
                    page: frame.pane
                }

                EmptyPane {
                    anchors.fill: parent
                    visible: frame.pane === null && frame.selectedConversation.length === 0
                    icon: "chat"
                    text: I18n.t("desktop.pickChat")
                }

                // Built again for each conversation chosen.
                Repeater {
                    model: frame.pane === null && frame.selectedConversation.length > 0
                           ? [frame.selectedConversation] : []

                    SlotPage {
                        required property string modelData
                        objectName: "framedChat"
                        width: parent ? parent.width : 0
                        height: parent ? parent.height : 0
                        controller: frame.controller
                        slot: "chat"
                        args: ({ conversationId: modelData, embedded: true })
                    }
                }
            }
        }
    }

    Component {
        id: contactsBody

        Item {
            Rectangle {
                id: contactsColumn

                width: 300
                height: parent.height
                color: Theme.surfaceSubtle

                ListColumnHeader {
                    id: contactsHeader

                    width: parent.width
                    controller: frame.controller
                    searchType: 2
                    tabId: "contacts"
                }

                SlotPage {
                    objectName: "contactsColumn"
                    anchors.top: contactsHeader.bottom
                    anchors.bottom: parent.bottom
                    width: parent.width
                    controller: frame.controller
                    slot: "contacts"
                    // With a pane, a chosen contact opens its route and the pane's entry is
                    // marked; without one, it opens beside the list.
                    args: ({ desktop: frame.pane === null,
                             selectedContactId: frame.pane ? "" : frame.selectedContact,
                             selectedEntry: frame.pane ? frame.paneId : "" })
                }
            }

            Rectangle {
                id: contactsDivider

                x: contactsColumn.width
                width: 0.5
                height: parent.height
                color: Theme.border
            }

            Item {
                x: contactsColumn.width + contactsDivider.width
                width: parent.width - x
                height: parent.height

                PaneHost {
                    anchors.fill: parent
                    visible: frame.pane !== null
                    page: frame.pane
                }

                EmptyPane {
                    anchors.fill: parent
                    visible: frame.pane === null && frame.selectedContact.length === 0
                    icon: "person"
                    text: I18n.t("desktop.pickContact")
                }

                Repeater {
                    model: frame.pane === null && frame.selectedContact.length > 0
                           ? [frame.selectedContact] : []

                    SlotPage {
                        required property string modelData
                        width: parent ? parent.width : 0
                        height: parent ? parent.height : 0
                        controller: frame.controller
                        slot: "contactDetail"
                        args: ({ userId: modelData, embedded: true })
                    }
                }
            }
        }
    }

    Component {
        id: panelBody

        Item {
            // The tab page of compass or mine, 500 wide.
            Rectangle {
                id: panel

                objectName: "desktopPanel"
                width: 500
                height: parent.height
                color: Theme.surface
                Rpx.scope: true

                // Compass and mine share this body: a new page for each, never the last one's.
                Repeater {
                    model: [frame.activeId]

                    SlotPage {
                        required property string modelData

                        objectName: "panelSlot"
                        anchors.fill: parent
                        anchors.rightMargin: 0.5
                        controller: frame.controller
                        slot: modelData
                    }
                }

                Rectangle {
                    anchors.right: parent.right
                    width: 0.5
                    height: parent.height
                    color: Theme.border
                }
            }

            Rectangle {
                x: panel.width
                width: parent.width - x
                height: parent.height
                color: Theme.pageBackground

                PaneHost {
                    anchors.fill: parent
                    visible: frame.pane !== null
                    page: frame.pane
                }
            }
        }
    }
}
