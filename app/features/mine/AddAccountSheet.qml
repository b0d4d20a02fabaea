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
        readonly property real u: Rpx.unit
        signal chosen()

        width: parent ? parent.width : 0
        height: 110 * u
        color: rowTap.pressed ? Theme.surfacePressed : Theme.surface

        Row {
            anchors.centerIn: parent
            spacing: 16 * sheetRow.u

            KitIcon {
                visible: sheetRow.icon.length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: sheetRow.icon
                size: 40 * sheetRow.u
                color: Theme.icon
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: sheetRow.text
                textFormat: Text.PlainText
                font.pixelSize: Theme.rpxFontSizeLarge * sheetRow.u
                color: Theme.text
            }
        }

        // Takes the whole click, so the release never reaches the page under the sheet.
        MouseArea {
            id: rowTap

            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: sheetRow.chosen()
        }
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
