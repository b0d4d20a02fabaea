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

    onWideChanged: layout.build()
    Component.onCompleted: layout.build()

    // One layout at a time, loaded by its file with the page handed over: the old one goes
    // before the new one is made.
    Loader {
        id: layout

        objectName: "loginLayout"
        anchors.fill: parent

        function build() {
            setSource(page.wide ? "LoginWideLayout.qml" : "LoginNarrowLayout.qml", { page: page })
        }
    }
}
