import QtQuick
import Vantorell.Ui
import Vantorell.Mine

// Binding a new account (an e-mail address): the address, the code sent to it, and for a
// verified user the code sent to the current account.
AccountStepsPage {
    id: page

    objectName: "accountChangePage"
    title: I18n.t("user.changeAccount")
    fields: [
        { key: "account", step: 0, label: I18n.t("user.newAccount"), explanation: I18n.t("user.doAuthCorrect"),
            placeholder: I18n.t("user.emailOrPhone"), hidden: false, digits: false, email: true, sendCode: false },
        { key: "newCode", step: 1, label: I18n.t("user.naCode"), explanation: I18n.t("user.stepNaCodeHint"),
            placeholder: I18n.t("user.inputCaptcha"), hidden: false, digits: true, email: false, sendCode: true },
        { key: "code", step: 2, label: I18n.t("user.captcha"), explanation: I18n.t("user.stepOldAccountCodeHint"),
            placeholder: I18n.t("user.inputCaptcha"), hidden: false, digits: true, email: false, sendCode: true }
    ]
}
