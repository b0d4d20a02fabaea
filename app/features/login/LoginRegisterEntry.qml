import QtQuick
import Vantorell.Ui
import Vantorell.Login

// The sign-in page's way to registration, under its card.
Item {
    id: entryRow

    required property LoginController controller

    width: parent ? parent.width : 0
    height: entry.height + 40 * Rpx.unit

    AuthSecondaryButton {
        id: entry

        objectName: "loginRegister"
        x: 40 * Rpx.unit
        y: 40 * Rpx.unit
        width: parent.width - 80 * Rpx.unit
        label: I18n.t("user.register")
        onClicked: entryRow.controller.openRegister()
    }
}
