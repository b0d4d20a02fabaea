import QtQuick
import Vantorell.Ui
import Vantorell.People

// The pager under the new friends list. Made by the list outside the page's context, so the
// page binds its `controller` onto it.
Item {
    id: foot

    property NewFriendsController controller: null

    width: ListView.view ? ListView.view.width : 0
    height: foot.controller && foot.controller.pagerText.length > 0 ? 100 * Rpx.unit : 0
    visible: height > 0

    Row {
        anchors.centerIn: parent
        spacing: 30 * Rpx.unit

        KitButton {
            objectName: "newFriendsPrevious"
            text: "‹"
            enabled: foot.controller ? foot.controller.canPrevious : false
            onClicked: foot.controller.previousPage()
        }

        Text {
            objectName: "newFriendsPager"
            anchors.verticalCenter: parent.verticalCenter
            text: foot.controller ? foot.controller.pagerText : ""
            textFormat: Text.PlainText
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeFootnote, Rpx.unit, DesktopFlags.features)
            color: Theme.textMuted
        }

        KitButton {
            objectName: "newFriendsNext"
            text: "›"
            enabled: foot.controller ? foot.controller.canNext : false
            onClicked: foot.controller.nextPage()
        }
    }
}
