import QtQuick
import Vantorell.Ui
import Vantorell.Login

// The registration page: "/login/register" (mode "normal") and "/mine/accounts/add/register"
// (mode "addAccount"). Enter in any field registers; Tab moves between the fields.
Item {
    id: page

    // The route's arg (the controller was built from it).
    property string mode: "normal"

    required property RegisterController controller

    function goBack() {
        page.controller.goBack()
    }

    AuthScaffold {
        anchors.fill: parent
        siteName: page.controller.siteName
        backAction: page.goBack

        AuthBrand {
            siteName: page.controller.siteName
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
                    hint: I18n.t(page.controller.accountHintKey)
                    icon: "person"
                    maximumLength: 32
                    enterKeyType: Qt.EnterKeyNext
                    // Ideographs are taken out of what is typed or pasted.
                    input.validator: AccountFilter {}
                    text: page.controller.account
                    onEdited: value => page.controller.account = value
                    onAccepted: page.controller.submit()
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
                    text: page.controller.nickname
                    onEdited: value => page.controller.nickname = value
                    onAccepted: page.controller.submit()
                }
            }

            AuthFormRow {
                visible: page.controller.codeRowShown
                label: I18n.t("user.captcha")

                AuthTextField {
                    objectName: "registerCode"
                    activeFocusOnTab: true
                    hint: I18n.t("user.inputCaptcha")
                    icon: "shield"
                    inputMethodHints: Qt.ImhDigitsOnly
                    maximumLength: 6
                    text: page.controller.code
                    onEdited: value => page.controller.code = value
                    onAccepted: page.controller.submit()
                    trailing: AuthCodeButton {
                        objectName: "registerSendCode"
                        label: I18n.t("user.sendCode")
                        onClicked: page.controller.sendCode()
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
                    text: page.controller.password
                    onEdited: value => page.controller.password = value
                    onAccepted: page.controller.submit()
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
                    text: page.controller.repass
                    onEdited: value => page.controller.repass = value
                    onAccepted: page.controller.submit()
                }
            }

            Item {
                width: 1
                height: 14 * Rpx.unit
            }

            AuthButton {
                objectName: "registerButton"
                label: I18n.t("user.register")
                busy: page.controller.busy
                onClicked: page.controller.submit()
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
                color: Theme.authTextSecondary
                font.pixelSize: Theme.rpxFontSizeFootnote * Rpx.unit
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
