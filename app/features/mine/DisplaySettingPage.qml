import QtQuick
import Vantorell.Ui
import Vantorell.Mine

// Round avatars and the display language.
Rectangle {
    id: page

    required property SettingController controller

    objectName: "displaySettingPage"
    color: Theme.pageBackground

    MinePageBar {
        id: bar

        title: I18n.t("user.appearance")
        onBack: page.controller.back()
    }

    MineList {
        anchors.top: bar.bottom

        MineSwitchItem {
            objectName: "settingCircleAvatar"
            title: I18n.t("user.circleAvatar")
            checked: page.controller.circleAvatar
            onToggled: on => page.controller.setCircleAvatar(on)
        }
        MineListItem {
            objectName: "settingLanguage"
            title: I18n.t("user.language")
            value: page.controller.languageLabel
            arrow: true
            tappable: true
            onTapped: page.controller.pickLocale(page)
        }
    }
}
