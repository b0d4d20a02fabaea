pragma ComponentBehavior: Bound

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
            tipPlacement: "right"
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

    // The section whose body shows: compass and mine share the panel body.
    readonly property string activeSection: activeId === "message" || activeId === "contacts"
                                            ? activeId : "panel"

    // The section whose body is on screen. It follows the active section in two steps: the
    // body that goes is hidden before the one that comes shows. The scene graph then takes the
    // shown body's nodes back with their opacity already restored, in one pass of the renderer
    // over them; shown first, they came back hidden and were gone over twice more.
    property string bodyOn: ""
    onActiveSectionChanged: {
        bodyOn = ""
        bodyOn = activeSection
    }
    Component.onCompleted: bodyOn = activeSection

    // Each section's body is built on its first visit and then kept, hidden while another
    // section shows, so coming back to it takes one frame and finds its scroll position and
    // selection as they were.
    Repeater {
        model: [
            { section: "message", file: "DesktopMessageBody.qml" },
            { section: "contacts", file: "DesktopContactsBody.qml" },
            { section: "panel", file: "DesktopPanelBody.qml" }
        ]

        Loader {
            id: body

            required property var modelData
            readonly property bool shown: frame.activeSection === modelData.section

            objectName: "frameBody_" + modelData.section
            x: rail.width + railDivider.width
            width: frame.width - x
            height: frame.height
            visible: frame.bodyOn === modelData.section

            function build() {
                if (shown && !item && status === Loader.Null)
                    setSource(modelData.file, { frame: frame })
            }
            onShownChanged: build()
            Component.onCompleted: build()
        }
    }
}
