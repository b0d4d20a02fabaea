import QtQuick
import Vantorell.Ui

// The add-account sheet: register (phones only), sign in with another account, cancel.
Column {
    id: sheet

    required property bool canRegister

    readonly property real u: Rpx.unit

    signal done(var result)

    width: parent ? parent.width : 0

    component SheetRow: Rectangle {
        id: sheetRow

        property string icon
        property string text
        signal chosen()

        width: sheet.width
        height: 110 * sheet.u
        color: rowTap.pressed ? Theme.surfacePressed : Theme.surface

        Row {
            anchors.centerIn: parent
            spacing: 16 * sheet.u

            KitIcon {
                visible: sheetRow.icon.length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: sheetRow.icon
                size: 40 * sheet.u
                color: Theme.icon
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: sheetRow.text
                textFormat: Text.PlainText
                font.pixelSize: Theme.rpxFontSizeLarge * sheet.u
                color: Theme.text
            }
        }

        TapHandler {
            id: rowTap

            onTapped: sheetRow.chosen()
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    SheetRow {
        objectName: "addAccountRegister"
        visible: sheet.canRegister
        icon: "personAdd"
        text: I18n.t("user.registerNewAccount")
        onChosen: sheet.done("register")
    }
    SheetRow {
        objectName: "addAccountLogin"
        icon: "login"
        text: I18n.t("user.loginOtherAccount")
        onChosen: sheet.done("login")
    }
    Rectangle {
        width: sheet.width
        height: 12 * sheet.u
        color: Theme.surfaceMuted
    }
    SheetRow {
        objectName: "addAccountCancel"
        text: I18n.t("common.cancel")
        onChosen: sheet.done(null)
    }
}
