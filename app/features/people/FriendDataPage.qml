import QtQuick
import Vantorell.Ui
import Vantorell.People

// What the user keeps about one friend: the remark (tap to change), motto and gender.
Rectangle {
    id: page

    required property FriendDataController controller
    property string userId

    readonly property real unit: Rpx.unit

    color: Theme.pageBackground

    Component.onCompleted: controller.load()

    PeopleBar {
        id: bar

        title: I18n.t("user.friendData")
        canGoBack: page.controller.canGoBack
        onBack: page.controller.goBack()
    }

    Item {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        CircularSpinner {
            anchors.centerIn: parent
            width: 28
            height: 28
            visible: page.controller.loading
        }

        Column {
            width: parent.width
            visible: page.controller.shown

            ManageRow {
                objectName: "friendDataRemark"
                label: I18n.t("user.remarkName")
                value: page.controller.nickname.length > 0 ? page.controller.nickname
                                                          : I18n.t("common.notSet")
                valueColor: Theme.textBody
                chevron: true
                onActivated: page.controller.editRemark(page)
            }

            ManageRow {
                label: I18n.t("user.motto")
                value: page.controller.motto.length > 0 ? page.controller.motto
                                                       : I18n.t("common.notSet")
                valueColor: Theme.textBody
            }

            ManageRow {
                label: I18n.t("user.gender")
                value: I18n.t(page.controller.genderKey)
                valueColor: Theme.textBody
            }
        }

        Column {
            anchors.centerIn: parent
            width: parent.width
            spacing: 24 * page.unit
            visible: !page.controller.loading && !page.controller.shown

            ContactsEmpty {
                anchors.horizontalCenter: parent.horizontalCenter
                caption: page.controller.emptyText
            }

            KitButton {
                anchors.horizontalCenter: parent.horizontalCenter
                text: I18n.t("common.retry")
                onClicked: page.controller.load()
            }
        }
    }
}
