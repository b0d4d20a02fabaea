import QtQuick
import Vantorell.Ui
import Vantorell.Mine

// The call settings: this platform has none of the rows, so the group stays empty.
Rectangle {
    id: page

    required property SettingController controller

    objectName: "callSettingPage"
    color: Theme.pageBackground

    MinePageBar {
        id: bar

        title: I18n.t("common.webrtc")
        onBack: page.controller.back()
    }

    MineList {
        objectName: "callSettingRows"
        anchors.top: bar.bottom
    }
}
