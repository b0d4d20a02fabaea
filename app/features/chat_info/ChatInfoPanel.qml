import QtQuick
import Vantorell.Ui
import Vantorell.ChatInfo

// The desktop chat page's information column: the information page embedded in 300 px, its
// own layout scope, with a thin line on its left edge. Its clear row asks the chat page
// through the panel's controller.
Rectangle {
    id: panel

    required property ChatInfoController controller

    width: 300
    color: Theme.pageBackground
    Rpx.scope: true

    ChatInfoPage {
        objectName: "chatInfoPanelPage"
        x: 1
        width: panel.width - 1
        height: panel.height
        controller: panel.controller
        embedded: true
    }

    Rectangle {
        width: 1
        height: parent.height
        color: Theme.border
    }
}
