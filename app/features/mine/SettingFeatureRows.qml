pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Mine

// The features section of the settings: calls.
MineList {
    id: rows

    required property SettingPage page

    header: rows.page.wide ? "" : I18n.t("user.features")
    MineListItem {
        objectName: "settingCall"
        title: I18n.t("common.webrtc")
        arrow: true
        tappable: true
        onTapped: rows.page.controller.open("/mine/setting/call")
    }
}
