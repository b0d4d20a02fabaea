import QtQuick
import Vantorell.Ui

// The foot of the contact book: the friend count, or the empty state without friends. Made
// by the list outside the page's context, so the page binds `friendCount` onto it.
Item {
    id: foot

    property int friendCount: 0

    width: ListView.view ? ListView.view.width : 0
    height: foot.friendCount > 0 ? 96 * Rpx.unit : emptyState.height + 120 * Rpx.unit

    Text {
        objectName: "friendCount"
        anchors.centerIn: parent
        visible: foot.friendCount > 0
        text: foot.friendCount + " "
              + I18n.t(foot.friendCount === 1 ? "friend.contactNum.one" : "friend.contactNum")
        textFormat: Text.PlainText
        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeFootnote, Rpx.unit, DesktopFlags.features)
        color: Theme.textSecondary
    }

    ContactsEmpty {
        id: emptyState

        objectName: "contactsEmpty"
        visible: foot.friendCount === 0
        anchors.horizontalCenter: parent.horizontalCenter
        y: 80 * Rpx.unit
    }
}
