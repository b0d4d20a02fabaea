import QtQuick
import Vantorell.Ui
import Vantorell.Login

// The registration page: "/login/register" (mode "normal") and "/mine/accounts/add/register"
// (mode "addAccount"). Enter in any field registers; Tab moves between the fields.
Item {
    id: page

    property string mode: "normal"

    RegisterController {
        id: registerController

        addAccount: page.mode === "addAccount"
    }

    function goBack() {
        registerController.goBack()
    }

    AuthScaffold {
        anchors.fill: parent
        siteName: registerController.siteName
        backAction: page.goBack

        AuthBrand {
            siteName: registerController.siteName
            intro: I18n.t("user.registerIntro")
        }

        Item {
            width: 1
            height: 56 * Rpx.unit
        }

        AuthCard {
            AuthFormRow {
                label: I18n.t("user.account")

                AuthTextField {
                    objectName: "registerAccount"
                    activeFocusOnTab: true
                    hint: I18n.t(registerController.accountHintKey)
                    icon: "person"
                    maximumLength: 32
                    enterKeyType: Qt.EnterKeyNext
                    // Ideographs are taken out of what is typed or pasted.
                    input.validator: AccountFilter {}
                    text: registerController.account
                    onEdited: value => registerController.account = value
                    onAccepted: registerController.submit()
                }
            }

            AuthFormRow {
                label: I18n.t("user.nickname")

                AuthTextField {
                    objectName: "registerNickname"
                    activeFocusOnTab: true
                    hint: I18n.t("user.inputNickname")
                    icon: "person"
                    maximumLength: 32
                    enterKeyType: Qt.EnterKeyNext
                    text: registerController.nickname
                    onEdited: value => registerController.nickname = value
                    onAccepted: registerController.submit()
                }
            }

            AuthFormRow {
                visible: registerController.codeRowShown
                label: I18n.t("user.captcha")

                AuthTextField {
                    objectName: "registerCode"
                    activeFocusOnTab: true
                    hint: I18n.t("user.inputCaptcha")
                    icon: "shield"
                    inputMethodHints: Qt.ImhDigitsOnly
                    maximumLength: 6
                    text: registerController.code
                    onEdited: value => registerController.code = value
                    onAccepted: registerController.submit()
                    trailing: AuthCodeButton {
                        objectName: "registerSendCode"
                        label: I18n.t("user.sendCode")
                        onClicked: registerController.sendCode()
                    }
                }
            }

            AuthFormRow {
                label: I18n.t("user.password")

                AuthTextField {
                    objectName: "registerPassword"
                    activeFocusOnTab: true
                    hint: I18n.t("user.inputPass")
                    icon: "lock"
                    obscure: true
                    maximumLength: 32
                    enterKeyType: Qt.EnterKeyNext
                    text: registerController.password
                    onEdited: value => registerController.password = value
                    onAccepted: registerController.submit()
                }
            }

            AuthFormRow {
                label: I18n.t("user.repass")

                AuthTextField {
                    objectName: "registerRepass"
                    activeFocusOnTab: true
                    hint: I18n.t("user.inputRepass")
                    icon: "lock"
                    obscure: true
                    maximumLength: 32
                    enterKeyType: Qt.EnterKeyDone
                    text: registerController.repass
                    onEdited: value => registerController.repass = value
                    onAccepted: registerController.submit()
                }
            }

            Item {
                width: 1
                height: 14 * Rpx.unit
            }

            AuthButton {
                objectName: "registerButton"
                label: I18n.t("user.register")
                busy: registerController.busy
                onClicked: registerController.submit()
            }
        }

        Item {
            width: 1
            height: 36 * Rpx.unit
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 0

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.t("user.hasAccount")
                textFormat: Text.PlainText
                color: "#8A8F99"
                font.pixelSize: 26 * Rpx.unit
            }

            AuthTextLink {
                objectName: "registerLoginLink"
                anchors.verticalCenter: parent.verticalCenter
                label: I18n.t("user.login")
                onClicked: page.goBack()
            }
        }
    }
}
