pragma Singleton
import QtQml
import Vantorell.Ui

// Translations for screens: `text: I18n.t("user.login")` or
// `I18n.t("time.minAgo", { min: 5 })`. Reading AppI18n.revision here makes every binding
// that calls t() re-evaluate when the language (the table) changes.
QtObject {
    readonly property string code: AppI18n.code

    function t(key: string, params: var): string {
        if (AppI18n.revision < 0)
            return key
        return params === undefined || params === null ? AppI18n.t(key) : AppI18n.t(key, params)
    }
}
