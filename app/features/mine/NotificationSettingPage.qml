import QtQuick
import Vantorell.Ui
import Vantorell.Mine

// New-message sound and vibration.
Rectangle {
    id: page

    required property SettingController controller

    objectName: "notificationSettingPage"
    color: Theme.pageBackground

    MinePageBar {
        id: bar

        title: I18n.t("user.notification")
        onBack: page.controller.back()
    }

    MineList {
        anchors.top: bar.bottom
        header: I18n.t("user.newMessage")

        MineSwitchItem {
            objectName: "settingVoice"
            title: I18n.t("user.voice")
            checked: page.controller.voice
            onToggled: on => page.controller.setVoice(on)
        }
        MineSwitchItem {
            objectName: "settingVibration"
            title: I18n.t("user.vibration")
            checked: page.controller.vibrate
            onToggled: on => page.controller.setVibrate(on)
        }
    }
}
