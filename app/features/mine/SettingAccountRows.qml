pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Mine

// The account section of the settings: profile and security.
MineList {
    id: rows

    required property SettingPage page

    header: rows.page.wide ? "" : I18n.t("user.account")
    MineListItem {
        objectName: "settingProfile"
        title: I18n.t("user.personalData")
        arrow: true
        tappable: true
        onTapped: rows.page.controller.open("/mine/profile")
    }
    MineListItem {
        objectName: "settingSecure"
        title: I18n.t("user.secure")
        arrow: true
        tappable: true
        onTapped: rows.page.controller.open("/mine/secure")
    }
}
