import QtQuick
import Vantorell.Ui

// The confirmation of Dialogs.showZavixConfirm: cancel answers false, confirm true.
ZavixDialogBox {
    id: dialog

    required property string message
    // Undefined: the translations of "common.cancel" and "common.ok".
    property var cancelLabel
    property var confirmLabel
    property bool danger: false

    ZavixDialogText {
        text: dialog.message
    }

    actions: [
        ZavixDialogAction {
            label: dialog.cancelLabel !== undefined ? dialog.cancelLabel : I18n.t("common.cancel")
            result: false
            tone: ZavixDialogTone.Plain
        },
        ZavixDialogAction {
            label: dialog.confirmLabel !== undefined ? dialog.confirmLabel : I18n.t("common.ok")
            result: true
            tone: dialog.danger ? ZavixDialogTone.Danger : ZavixDialogTone.Primary
        }
    ]
}
