// qmllint disable unqualified
// The card and registration components are created by the desktop sign-in view's loaders,
// outside this file's context, so they cannot be bound components; they read the page by id.
import QtQuick
import Vantorell.Ui
import Vantorell.Login

// The sign-in page: "/login" (mode "normal") and "/mine/accounts/add" (mode "addAccount",
// with the account to prefill). On a wide desktop window the desktop sign-in view takes the
// page's card; everywhere else the narrow form is shown. The layout follows the window.
Item {
    id: page

    // The route's args (the controller was built from them).
    property string mode: "normal"
    property string account: ""

    required property LoginController controller
    // The wide layout's QR-first view.
    required property DesktopLoginController desktopController

    readonly property bool wide: DesktopLayout.wide

    function goBack() {
        page.controller.goBack()
    }

    Loader {
        objectName: "loginLayout"
        anchors.fill: parent
        sourceComponent: page.wide ? wideLayout : narrowLayout
    }

    Component {
        id: cardComponent

        LoginCard {
            controller: page.controller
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
                onClicked: page.controller.openRegister()
            }
        }
    }

    Component {
        id: narrowLayout

        AuthScaffold {
            siteName: page.controller.siteName
            backAction: page.controller.addAccount ? page.goBack : null

            AuthBrand {
                siteName: page.controller.siteName
                intro: I18n.t(page.controller.introKey)
            }

            Item {
                width: 1
                height: 56 * Rpx.unit
            }

            LoginCard {
                controller: page.controller
            }

            Loader {
                width: parent.width
                active: page.controller.registrationOffered
                sourceComponent: registrationComponent
            }

            Item {
                width: 1
                height: 40 * Rpx.unit
                visible: page.controller.demoHintShown
            }

            DemoHintBox {
                visible: page.controller.demoHintShown
            }
        }
    }

    Component {
        id: wideLayout

        DesktopLoginView {
            controller: page.desktopController
            siteName: page.controller.siteName
            intro: I18n.t(page.controller.introKey)
            card: cardComponent
            registration: page.controller.registrationOffered ? registrationComponent : null
            backAction: page.controller.addAccount ? page.goBack : null
        }
    }
}
