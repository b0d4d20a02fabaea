pragma ComponentBehavior: Bound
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

    // One layout at a time, each a repeater of one: a loader cannot build a bound component
    // on Qt 6.4.
    Repeater {
        objectName: "loginLayout"
        model: page.wide ? 0 : 1

        AuthScaffold {
            width: page.width
            height: page.height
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

            Repeater {
                model: page.controller.registrationOffered ? 1 : 0

                RegisterEntry {
                    width: parent ? parent.width : 0
                    controller: page.controller
                }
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

    Repeater {
        model: page.wide ? 1 : 0

        DesktopLoginView {
            width: page.width
            height: page.height
            controller: page.desktopController
            formController: page.controller
            siteName: page.controller.siteName
            intro: I18n.t(page.controller.introKey)
            backAction: page.controller.addAccount ? page.goBack : null
        }
    }
}
