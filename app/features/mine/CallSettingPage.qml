import QtQuick
import Vantorell.Ui
import Vantorell.Call
import Vantorell.Mine

// The call settings: the keep-alive notification and full-screen call rows (this platform
// needs neither, so both take no space) and, while the debug switch is on, the entry to the
// keep-alive self-check.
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

        CallKeepAliveRows {
            objectName: "callKeepAliveRows"
        }
        MineListItem {
            objectName: "callSelfCheckRow"
            visible: page.controller.callSelfCheckRow
            title: "前台服务自检（debug）"
            arrow: true
            tappable: true
            onTapped: page.controller.openCallSelfCheck(page)
        }
    }
}
