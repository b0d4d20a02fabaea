pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Home

// The message section of the desktop frame: the conversation list column, and beside it the
// routed page, the chosen conversation's chat or the pick-a-chat hint.
Item {
    id: body

    required property DesktopFrame frame
    readonly property bool shown: frame.activeSection === "message"

    Rectangle {
        id: messageColumn

        width: 300
        height: parent.height
        color: Theme.surfaceSubtle

        ListColumnHeader {
            id: messageHeader

            width: parent.width
            controller: body.frame.controller
            searchType: 1
            tabId: "message"
        }

        SlotPage {
            objectName: "messageColumn"
            anchors.top: messageHeader.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            controller: body.frame.controller
            slot: "message"
            args: ({ desktop: true,
                     selectedId: body.frame.pane ? body.frame.paneId : body.frame.selectedConversation })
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
            visible: body.frame.pane !== null
            // Only the body on show holds the routed page.
            page: body.shown ? body.frame.pane : null
        }

        EmptyPane {
            anchors.fill: parent
            visible: body.frame.pane === null && body.frame.selectedConversation.length === 0
            icon: "chat"
            text: I18n.t("desktop.pickChat")
        }

        // Built again for each conversation chosen.
        Repeater {
            model: body.frame.pane === null && body.frame.selectedConversation.length > 0
                   ? [body.frame.selectedConversation] : []

            SlotPage {
                required property string modelData
                objectName: "framedChat"
                width: parent ? parent.width : 0
                height: parent ? parent.height : 0
                controller: body.frame.controller
                slot: "chat"
                args: ({ conversationId: modelData, embedded: true })
            }
        }
    }
}
