import QtQuick
import Vantorell.Ui
import Vantorell.GroupCard

// The group card of a group's information page: name, QR code (while inviting is open), the
// notice and, for owners and managers, the management sheet. A white block of rows with thin
// indented dividers; its height follows its rows.
Rectangle {
    id: card

    required property GroupCardController controller

    width: parent ? parent.width : 0
    implicitHeight: rows.implicitHeight
    height: implicitHeight
    color: Theme.surface

    Column {
        id: rows

        width: parent.width

        GroupInfoRow {
            objectName: "groupCardName"
            label: I18n.t("group.groupName")
            value: card.controller.name
            enabled: !card.controller.renaming
            busy: card.controller.renaming
            onActivated: card.controller.askRename(card)
        }

        GroupCardDivider {
            visible: qrRow.visible
        }

        GroupInfoRow {
            id: qrRow

            objectName: "groupCardQrCode"
            visible: card.controller.showQrCode
            label: I18n.t("user.groupQrcode")
            onActivated: card.controller.openQrCode()
        }

        GroupCardDivider {}

        GroupInfoRow {
            objectName: "groupCardNotice"
            label: I18n.t("group.notice")
            value: card.controller.notice.length > 0 ? card.controller.notice
                                                     : I18n.t("group.unNotice")
            onActivated: card.controller.openNotice()
        }

        GroupCardDivider {
            visible: managementRow.visible
        }

        GroupInfoRow {
            id: managementRow

            objectName: "groupCardManagement"
            visible: card.controller.showManagement
            label: I18n.t("group.management")
            enabled: !card.controller.savingSettings
            busy: card.controller.savingSettings
            onActivated: card.controller.openSettings(card)
        }
    }
}
