import QtQuick
import Vantorell.Ui
import Vantorell.Login

// "/login/qrlogin": a signed-in user confirms the sign-in of the desktop client whose code
// they scanned. Without a token the page closes itself.
Rectangle {
    id: page

    // The route's arg (the controller was built from it).
    property string token: ""

    required property QrLoginController controller

    readonly property real unit: Rpx.unit

    color: Theme.surface

    Column {
        anchors.centerIn: parent
        width: parent.width - 120 * page.unit
        spacing: 0

        LoginGlyph {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "desktop"
            size: 200 * page.unit
            lineWidth: 1.2
            color: Theme.authTextHint
        }

        Item { width: 1; height: 40 * page.unit }

        Text {
            width: parent.width
            text: I18n.t("user.confirmQrlogin")
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.authTextSecondary
            font.pixelSize: Theme.rpxFontSizeSubhead * page.unit
        }

        Item { width: 1; height: 80 * page.unit }

        ZavixGreenButton {
            objectName: "qrConfirm"
            width: parent.width
            text: I18n.t("user.login")
            busy: page.controller.submitting
            callback: function() { page.controller.confirm() }
        }

        Item { width: 1; height: 24 * page.unit }

        AuthSecondaryButton {
            objectName: "qrCancel"
            width: parent.width
            implicitHeight: 88 * page.unit
            label: I18n.t("common.cancel")
            onClicked: page.controller.cancel()
        }
    }
}
