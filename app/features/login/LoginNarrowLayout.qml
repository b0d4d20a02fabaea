pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Login

// The sign-in page below the wide line: the brand, the card, the way to registration and the
// demo hint.
AuthScaffold {
    id: narrow

    required property LoginPage page

    siteName: narrow.page.controller.siteName
    backAction: narrow.page.controller.addAccount ? narrow.page.goBack : null

    AuthBrand {
        siteName: narrow.page.controller.siteName
        intro: I18n.t(narrow.page.controller.introKey)
    }

    Item {
        width: 1
        height: 56 * Rpx.unit
    }

    LoginCard {
        controller: narrow.page.controller
    }

    // Built only while offered, loaded by its file with the form handed over.
    Loader {
        id: registration

        readonly property bool offered: narrow.page.controller.registrationOffered

        function build() {
            if (!offered)
                source = ""
            else if (!item)
                setSource("LoginRegisterEntry.qml", { controller: narrow.page.controller })
        }

        width: parent.width
        onOfferedChanged: build()
        Component.onCompleted: build()
    }

    Item {
        width: 1
        height: 40 * Rpx.unit
        visible: narrow.page.controller.demoHintShown
    }

    DemoHintBox {
        visible: narrow.page.controller.demoHintShown
    }
}
