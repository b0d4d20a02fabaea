pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Mine

// The settings below the wide line: one list of grouped rows with the centred switch-account
// and sign-out rows at the end.
Item {
    id: body

    required property SettingPage page

    MinePageBar {
        id: bar

        title: I18n.t("user.setting")
        onBack: body.page.controller.back()
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: list.height + 40 * body.page.u
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: list

            width: parent.width

            SettingAccountRows {
                width: parent.width
                page: body.page
            }
            SettingGeneralRows {
                width: parent.width
                page: body.page
            }
            // Built only while shown.
            Repeater {
                model: body.page.controller.showFeatures ? [body.page] : []

                SettingFeatureRows {
                    required property SettingPage modelData

                    width: parent ? parent.width : 0
                    page: modelData
                }
            }
            SettingHelpRows {
                width: parent.width
                page: body.page
            }
            MineList {
                topGap: true
                CenteredRow {
                    objectName: "settingSwitchAccount"
                    text: I18n.t("user.switchAccount")
                    onTapped: body.page.controller.open("/mine/accounts")
                }
                CenteredRow {
                    objectName: "settingLogout"
                    text: I18n.t("user.exitLogin")
                    onTapped: body.page.controller.confirmLogout(body.page)
                }
            }
        }
    }
}
