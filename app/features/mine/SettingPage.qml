// qmllint disable unqualified
// Its two layouts and the section rows are components made by loaders, which Qt 6.4 cannot
// create as bound components, so they read this page by id.
import QtQuick
import Vantorell.Ui
import Vantorell.Mine

// The settings page: on a wide desktop window a header with a category column beside the
// selected section's rows; otherwise one list of grouped rows with the centred switch-account
// and sign-out rows at the end.
Rectangle {
    id: page

    required property SettingController controller

    readonly property real u: Rpx.unit
    readonly property bool wide: DesktopLayout.wide
    readonly property var sectionKeys: ["user.account", "user.general", "user.features", "user.helpAndAbout"]

    objectName: "settingPage"
    color: wide ? Theme.surface : Theme.pageBackground

    Component {
        id: accountRows

        MineList {
            header: page.wide ? "" : I18n.t("user.account")
            MineListItem {
                objectName: "settingProfile"
                title: I18n.t("user.personalData")
                arrow: true
                tappable: true
                onTapped: page.controller.open("/mine/profile")
            }
            MineListItem {
                objectName: "settingSecure"
                title: I18n.t("user.secure")
                arrow: true
                tappable: true
                onTapped: page.controller.open("/mine/secure")
            }
        }
    }

    Component {
        id: generalRows

        MineList {
            header: page.wide ? "" : I18n.t("user.general")
            MineListItem {
                objectName: "settingNotification"
                title: I18n.t("user.notification")
                arrow: true
                tappable: true
                onTapped: page.controller.open("/mine/setting/notification")
            }
            MineListItem {
                objectName: "settingDisplay"
                title: I18n.t("user.appearance")
                arrow: true
                tappable: true
                onTapped: page.controller.open("/mine/setting/display")
            }
        }
    }

    Component {
        id: featureRows

        MineList {
            header: page.wide ? "" : I18n.t("user.features")
            MineListItem {
                objectName: "settingCall"
                title: I18n.t("common.webrtc")
                arrow: true
                tappable: true
                onTapped: page.controller.open("/mine/setting/call")
            }
        }
    }

    Component {
        id: helpRows

        MineList {
            header: page.wide ? "" : I18n.t("user.helpAndAbout")
            MineListItem {
                objectName: "settingHelp"
                title: I18n.t("user.help")
                arrow: true
                tappable: true
                onTapped: page.controller.open("/mine/doc")
            }
            MineListItem {
                objectName: "settingAbout"
                title: I18n.t("common.aboutUs")
                value: I18n.t("common.version", { version: page.controller.versionName })
                arrow: true
                tappable: true
                onTapped: page.controller.open("/mine/about")
            }
        }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: page.wide ? wideBody : narrowBody
    }

    Component {
        id: narrowBody

        Item {
            MinePageBar {
                id: bar

                title: I18n.t("user.setting")
                onBack: page.controller.back()
            }

            Flickable {
                anchors.top: bar.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                contentHeight: list.height + 40 * page.u
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Column {
                    id: list

                    width: parent.width

                    Loader {
                        width: parent.width
                        sourceComponent: accountRows
                    }
                    Loader {
                        width: parent.width
                        sourceComponent: generalRows
                    }
                    Loader {
                        width: parent.width
                        active: page.controller.showFeatures
                        sourceComponent: featureRows
                    }
                    Loader {
                        width: parent.width
                        sourceComponent: helpRows
                    }
                    MineList {
                        topGap: true
                        CenteredRow {
                            objectName: "settingSwitchAccount"
                            text: I18n.t("user.switchAccount")
                            onTapped: page.controller.open("/mine/accounts")
                        }
                        CenteredRow {
                            objectName: "settingLogout"
                            text: I18n.t("user.exitLogin")
                            onTapped: page.controller.confirmLogout(page)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: wideBody

        Item {
            Rectangle {
                id: header

                objectName: "settingPaneHeader"
                width: parent.width
                height: 84 * page.u
                color: Theme.surfaceSubtle

                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: Theme.dividerThickness
                    color: Theme.border
                }

                HoverHighlight {
                    id: backButton

                    objectName: "settingBack"
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 32
                    radius: Theme.radiusSmall

                    KitIcon {
                        anchors.centerIn: parent
                        name: "back"
                        size: 18
                        color: Theme.navBarForeground
                    }
                    TapHandler { onTapped: page.controller.back() }
                }

                Text {
                    anchors.left: backButton.right
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: I18n.t("user.setting")
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontSizeLarge
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
            }

            Rectangle {
                id: categories

                objectName: "settingCategories"
                anchors.top: header.bottom
                anchors.bottom: parent.bottom
                width: page.controller.categoryWidth(parent.width)
                color: Theme.surfaceMuted

                Column {
                    width: parent.width

                    Repeater {
                        model: page.controller.sections

                        Rectangle {
                            id: category

                            required property int modelData
                            readonly property bool selected: modelData === page.controller.section

                            objectName: "settingCategory" + modelData
                            width: parent.width
                            height: 84 * page.u
                            color: selected ? Theme.surface : "transparent"

                            Rectangle {
                                visible: category.selected
                                width: 3
                                height: parent.height
                                color: Theme.positive
                            }

                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                x: 16
                                width: parent.width - 24
                                text: I18n.t(page.sectionKeys[category.modelData])
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: Theme.fontSizeBody
                                font.weight: category.selected ? Font.Medium : Font.Normal
                                color: category.selected ? Theme.text : Theme.textMuted
                            }

                            TapHandler { onTapped: page.controller.selectSection(category.modelData) }
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                        }
                    }
                }
            }

            Rectangle {
                id: line

                anchors.top: header.bottom
                anchors.bottom: parent.bottom
                anchors.left: categories.right
                width: Theme.dividerThickness
                color: Theme.border
            }

            Flickable {
                objectName: "settingPaneContent"
                anchors.top: header.bottom
                anchors.bottom: parent.bottom
                anchors.left: line.right
                anchors.right: parent.right
                contentHeight: content.height
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Column {
                    id: content

                    width: parent.width

                    Loader {
                        width: parent.width
                        sourceComponent: [accountRows, generalRows, featureRows, helpRows][page.controller.section]
                    }

                    MineList {
                        visible: page.controller.section === 0
                        topGap: true
                        MineListItem {
                            objectName: "settingSwitchAccount"
                            title: I18n.t("user.switchAccount")
                            arrow: true
                            tappable: true
                            onTapped: page.controller.open("/mine/accounts")
                        }
                        MineListItem {
                            objectName: "settingLogout"
                            title: I18n.t("user.exitLogin")
                            tappable: true
                            onTapped: page.controller.confirmLogout(page)
                        }
                    }
                }
            }
        }
    }
}
