pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Mine

// The help-and-about section of the settings.
MineList {
    id: rows

    required property SettingPage page

    header: rows.page.wide ? "" : I18n.t("user.helpAndAbout")
    MineListItem {
        objectName: "settingHelp"
        title: I18n.t("user.help")
        arrow: true
        tappable: true
        onTapped: rows.page.controller.open("/mine/doc")
    }
    MineListItem {
        objectName: "settingAbout"
        title: I18n.t("common.aboutUs")
        value: I18n.t("common.version", { version: rows.page.controller.versionName })
        arrow: true
        tappable: true
        onTapped: rows.page.controller.open("/mine/about")
    }
}
