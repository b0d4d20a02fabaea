import QtQuick
import Vantorell.Ui

// The foot of the group list: the empty state while the list has no row.
Item {
    readonly property bool empty: ListView.view ? ListView.view.count === 0 : false

    width: ListView.view ? ListView.view.width : 0
    height: empty ? emptyState.height + 80 * Rpx.unit : 0
    visible: empty

    ContactsEmpty {
        id: emptyState

        objectName: "groupsEmpty"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 80 * Rpx.unit
        caption: I18n.t("common.none")
    }
}
