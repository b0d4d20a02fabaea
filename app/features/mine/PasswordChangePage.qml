import QtQuick
import Vantorell.Ui
import Vantorell.Mine

// Changing the password: a code sent to the own account (verified users) or the current
// password, then the new password and its repeat.
AccountStepsPage {
    id: page

    objectName: "passwordChangePage"
    title: I18n.t("user.editPass")
    fields: [
        page.controller.verified
            ? { key: "code", step: 0, label: I18n.t("user.captcha"), explanation: I18n.t("user.stepCodeHint"),
                placeholder: I18n.t("user.inputCaptcha"), hidden: false, digits: true, email: false, sendCode: true }
            : { key: "originalPassword", step: 0, label: I18n.t("user.originalPass"),
                explanation: I18n.t("user.stepOldPassHint"), placeholder: I18n.t("user.inputOriginalPass"),
                hidden: true, digits: false, email: false, sendCode: false },
        { key: "password", step: 1, label: I18n.t("user.newPass"), explanation: I18n.t("user.stepNewPassHint"),
            placeholder: I18n.t("user.passLimit"), hidden: true, digits: false, email: false, sendCode: false },
        { key: "repass", step: 2, label: I18n.t("user.reNewPass"), explanation: I18n.t("user.stepReNewPassHint"),
            placeholder: I18n.t("user.inputReNewPass"), hidden: true, digits: false, email: false, sendCode: false }
    ]
}
