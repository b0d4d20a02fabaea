pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Home

// The contacts section of the desktop frame: the contact list column, and beside it the routed
// page, the chosen contact's detail or the pick-a-contact hint.
Item {
    id: body

    required property DesktopFrame frame
    readonly property bool shown: frame.activeSection === "contacts"

    Rectangle {
        id: contactsColumn

        width: 300
        height: parent.height
        color: Theme.surfaceSubtle

        ListColumnHeader {
            id: contactsHeader

            width: parent.width
            controller: body.frame.controller
            searchType: 2
            tabId: "contacts"
        }

        SlotPage {
            objectName: "contactsColumn"
            anchors.top: contactsHeader.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            controller: body.frame.controller
            slot: "contacts"
            // With a pane, a chosen contact opens its route and the pane's entry is
            // marked; without one, it opens beside the list.
            args: ({ desktop: body.frame.pane === null,
                     selectedContactId: body.frame.pane ? "" : body.frame.selectedContact,
                     selectedEntry: body.frame.pane ? body.frame.paneId : "" })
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
            visible: body.frame.pane !== null
            // Only the body on show holds the routed page.
            page: body.shown ? body.frame.pane : null
        }

        EmptyPane {
            anchors.fill: parent
            visible: body.frame.pane === null && body.frame.selectedContact.length === 0
            icon: "person"
            text: I18n.t("desktop.pickContact")
        }

        Repeater {
            model: body.frame.pane === null && body.frame.selectedContact.length > 0
                   ? [body.frame.selectedContact] : []

            SlotPage {
                required property string modelData
                width: parent ? parent.width : 0
                height: parent ? parent.height : 0
                controller: body.frame.controller
                slot: "contactDetail"
                args: ({ userId: modelData, embedded: true })
                // At the pane's scale, as the same card routed into the pane shows.
                Rpx.reportedWidth: 500
            }
        }
    }
}
