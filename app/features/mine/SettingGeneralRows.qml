pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Mine

// The general section of the settings: notifications and appearance.
MineList {
    id: rows

    required property SettingPage page

    header: rows.page.wide ? "" : I18n.t("user.general")
    MineListItem {
        objectName: "settingNotification"
        title: I18n.t("user.notification")
        arrow: true
        tappable: true
        onTapped: rows.page.controller.open("/mine/setting/notification")
    }
    MineListItem {
        objectName: "settingDisplay"
        title: I18n.t("user.appearance")
        arrow: true
        tappable: true
        onTapped: rows.page.controller.open("/mine/setting/display")
    }
}
