import QtQuick
import Vantorell.Ui
import Vantorell.Mine

// Account and security: the account, the password change, the verification of an account
// that is not yet verified, and the cancellation of the account.
Rectangle {
    id: page

    required property SecureController controller

    readonly property real u: Rpx.unit

    objectName: "securePage"
    color: Theme.pageBackground

    MinePageBar {
        id: bar

        title: I18n.t("user.secure")
        onBack: page.controller.back()
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column

            width: parent.width

            MineList {
                dividerIndent: 30

                MineListItem {
                    objectName: "secureAccount"
                    title: I18n.t("user.myAcount")
                    value: page.controller.account
                    arrow: true
                    tappable: true
                    onTapped: page.controller.openAccountChange()
                }
                MineListItem {
                    objectName: "securePassword"
                    title: I18n.t("user.editPass")
                    arrow: true
                    tappable: true
                    onTapped: page.controller.openPasswordChange()
                }
                MineListItem {
                    objectName: "secureVerify"
                    visible: !page.controller.verified
                    title: I18n.t("user.doAuth")
                    arrow: true
                    tappable: true
                    onTapped: page.controller.openVerify()
                }
            }

            Item { width: 1; height: 20 * page.u }

            Rectangle {
                objectName: "secureCancel"
                width: parent.width
                height: 96 * page.u
                color: cancelTap.pressed ? Theme.surfacePressed : Theme.surface

                Text {
                    anchors.centerIn: parent
                    text: I18n.t("user.cancelAccount")
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.rpxFontSizeLarge * page.u
                    color: Theme.danger
                }
                TapHandler {
                    id: cancelTap

                    onTapped: page.controller.openCancel()
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }
    }
}
