pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.ChatInfo

// The desktop chat page's information column: the information page embedded in 300 px, its
// own layout scope, with a thin line on its left edge. Its clear row asks the chat page.
Rectangle {
    id: panel

    property string conversationId
    property int kind

    signal clearHistoryRequested()

    width: 300
    color: Theme.pageBackground
    Rpx.scope: true

    ChatInfoFactory {
        id: factory

        conversationId: panel.conversationId
        kind: panel.kind
    }

    Repeater {
        model: factory.controller ? [factory.controller] : []

        ChatInfoPage {
            required property ChatInfoController modelData

            objectName: "chatInfoPanelPage"
            x: 1
            width: panel.width - 1
            height: panel.height
            controller: modelData
            embedded: true
        }
    }

    Rectangle {
        width: 1
        height: parent.height
        color: Theme.border
    }

    Connections {
        target: factory.controller

        function onClearHistoryRequested() {
            panel.clearHistoryRequested()
        }
    }
}
