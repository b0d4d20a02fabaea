import QtQuick
import Vantorell.Ui

// The alert of Dialogs.showZavixAlert: the message and one OK.
ZavixDialogBox {
    id: dialog

    required property string message

    ZavixDialogText {
        text: dialog.message
    }

    actions: [
        ZavixDialogAction {
            label: I18n.t("common.ok")
            result: "ok"
            tone: ZavixDialogTone.Primary
        }
    ]
}
