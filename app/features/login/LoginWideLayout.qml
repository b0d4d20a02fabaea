import QtQuick
import Vantorell.Ui
import Vantorell.Login

// The sign-in page on a wide desktop window: the desktop sign-in view with the page's card.
DesktopLoginView {
    id: wide

    required property LoginPage page

    controller: wide.page.desktopController
    form: wide.page.controller
    siteName: wide.page.controller.siteName
    intro: I18n.t(wide.page.controller.introKey)
    registrationOffered: wide.page.controller.registrationOffered
    backAction: wide.page.controller.addAccount ? wide.page.goBack : null
}
