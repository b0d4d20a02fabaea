import QtQuick
import Vantorell.Ui

// The answer to a received friend request: "refuse" or "agree"; dismissed answers nothing.
ZavixDialogBox {
    objectName: "answerRequestDialog"

    actions: [
        ZavixDialogAction { label: I18n.t("friend.refuse"); result: "refuse" },
        ZavixDialogAction {
            label: I18n.t("friend.agree")
            result: "agree"
            tone: ZavixDialogTone.Primary
        }
    ]

    ZavixDialogText {
        text: I18n.t("friend.comfirmAgree")
    }
}
