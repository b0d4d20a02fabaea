import QtQuick
import Vantorell.Ui
import Vantorell.Login

// The sign-in card: the account, the password or the code, the options row and the sign-in
// button, over the page's controller. Both layouts of the sign-in page show it. Enter in
// any field signs in; Tab moves between the fields.
AuthCard {
    id: card

    required property LoginController controller

    AuthFormRow {
        label: I18n.t("user.account")

        AuthTextField {
            objectName: "loginAccount"
            activeFocusOnTab: true
            hint: I18n.t("user.hintAccount")
            icon: "person"
            maximumLength: 32
            enterKeyType: Qt.EnterKeyNext
            text: card.controller.account
            onEdited: value => card.controller.account = value
            onAccepted: card.controller.login()
        }
    }

    AuthFormRow {
        visible: !card.controller.codeMode
        label: I18n.t("user.password")

        AuthTextField {
            objectName: "loginPassword"
            activeFocusOnTab: true
            hint: I18n.t("user.inputPass")
            icon: "lock"
            obscure: true
            maximumLength: 32
            enterKeyType: Qt.EnterKeyDone
            text: card.controller.password
            onEdited: value => card.controller.password = value
            onAccepted: card.controller.login()
        }
    }

    AuthFormRow {
        visible: card.controller.codeMode
        label: I18n.t("user.captcha")

        AuthTextField {
            objectName: "loginCode"
            activeFocusOnTab: true
            hint: I18n.t("user.inputCaptcha")
            icon: "shield"
            inputMethodHints: Qt.ImhDigitsOnly
            maximumLength: 6
            enterKeyType: Qt.EnterKeyDone
            text: card.controller.code
            onEdited: value => card.controller.code = value
            onAccepted: card.controller.login()
            trailing: AuthCodeButton {
                objectName: "loginSendCode"
                label: I18n.t("user.sendCode")
                onClicked: card.controller.sendCode()
            }
        }
    }

    // Remember-me and the mode link at the two ends of one row; on two lines when narrow.
    Item {
        id: options

        readonly property bool fits: remember.width + modeLink.width <= width

        width: parent.width
        height: fits ? Math.max(remember.height, modeLink.height)
                     : remember.height + modeLink.height

        AuthCheckBox {
            id: remember

            objectName: "loginRemember"
            x: -8 * Rpx.unit
            y: options.fits ? (options.height - height) / 2 : 0
            label: I18n.t("user.remenberMe")
            value: card.controller.rememberMe
            onToggled: value => card.controller.rememberMe = value
        }

        AuthTextLink {
            id: modeLink

            objectName: "loginModeLink"
            x: options.fits ? options.width - width + 12 * Rpx.unit : -12 * Rpx.unit
            y: options.fits ? (options.height - height) / 2 : remember.height
            label: I18n.t(card.controller.codeMode ? "user.passlogin" : "user.forgetPass")
            onClicked: card.controller.toggleForget()
        }
    }

    Item {
        width: 1
        height: 44 * Rpx.unit
    }

    AuthButton {
        objectName: "loginButton"
        label: I18n.t("user.login")
        busy: card.controller.busy
        onClicked: card.controller.login()
    }
}
