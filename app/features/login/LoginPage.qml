import QtQuick
import Vantorell.Ui
import Vantorell.Login

// The sign-in page: "/login" (mode "normal") and "/mine/accounts/add" (mode "addAccount",
// with the account to prefill). On a wide desktop window the desktop sign-in view takes the
// page's card; everywhere else the narrow form is shown. The layout follows the window.
Item {
    id: page

    property string mode: "normal"
    property string account: ""

    readonly property bool wide: DesktopLayout.wide

    LoginController {
        id: loginController

        addAccount: page.mode === "addAccount"
        prefilledAccount: page.account
    }

    function goBack() {
        loginController.goBack()
    }

    Loader {
        objectName: "loginLayout"
        anchors.fill: parent
        sourceComponent: page.wide ? wideLayout : narrowLayout
    }

    Component {
        id: cardComponent

        LoginCard {
            controller: loginController
        }
    }

    Component {
        id: registrationComponent

        Item {
            width: parent ? parent.width : 0
            height: entry.height + 40 * Rpx.unit

            AuthSecondaryButton {
                id: entry

                objectName: "loginRegister"
                x: 40 * Rpx.unit
                y: 40 * Rpx.unit
                width: parent.width - 80 * Rpx.unit
                label: I18n.t("user.register")
                onClicked: loginController.openRegister()
            }
        }
    }

    Component {
        id: narrowLayout

        AuthScaffold {
            siteName: loginController.siteName
            backAction: loginController.addAccount ? page.goBack : null

            AuthBrand {
                siteName: loginController.siteName
                intro: I18n.t(loginController.introKey)
            }

            Item {
                width: 1
                height: 56 * Rpx.unit
            }

            LoginCard {
                controller: loginController
            }

            Loader {
                width: parent.width
                active: loginController.registrationOffered
                sourceComponent: registrationComponent
            }

            Item {
                width: 1
                height: 40 * Rpx.unit
                visible: loginController.demoHintShown
            }

            DemoHintBox {
                visible: loginController.demoHintShown
            }
        }
    }

    Component {
        id: wideLayout

        DesktopLoginView {
            siteName: loginController.siteName
            intro: I18n.t(loginController.introKey)
            card: cardComponent
            registration: loginController.registrationOffered ? registrationComponent : null
            backAction: loginController.addAccount ? page.goBack : null
        }
    }
}
