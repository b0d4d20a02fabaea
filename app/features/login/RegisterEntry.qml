import QtQuick
import Vantorell.Ui
import Vantorell.Login

// The registration entry under the sign-in card, where the page offers registration.
Item {
    id: entryRow

    required property LoginController controller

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
