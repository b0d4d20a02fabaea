pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Mine

// The settings on a wide desktop window: a header, the category column and the selected
// section's rows.
Item {
    id: body

    required property SettingPage page

    Rectangle {
        id: header

        objectName: "settingPaneHeader"
        width: parent.width
        height: 84 * body.page.u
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
            TapHandler { onTapped: body.page.controller.back() }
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
        width: body.page.controller.categoryWidth(parent.width, categories.longest + 24)
        color: Theme.surfaceMuted

        // The widest category name, as the selected (medium) weight draws it.
        readonly property real longest: {
            let widest = 0
            for (let i = 0; i < body.page.sectionKeys.length; ++i)
                widest = Math.max(widest, measure.advanceWidth(I18n.t(body.page.sectionKeys[i])))
            return widest
        }

        FontMetrics {
            id: measure

            font.pixelSize: Theme.fontSizeBody
            font.weight: Font.Medium
        }

        Column {
            width: parent.width

            Repeater {
                model: body.page.controller.sections

                Rectangle {
                    id: category

                    required property int modelData
                    readonly property bool selected: modelData === body.page.controller.section

                    objectName: "settingCategory" + modelData
                    width: parent.width
                    height: 84 * body.page.u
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
                        text: I18n.t(body.page.sectionKeys[category.modelData])
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: Theme.fontSizeBody
                        font.weight: category.selected ? Font.Medium : Font.Normal
                        color: category.selected ? Theme.text : Theme.textMuted
                    }

                    TapHandler { onTapped: body.page.controller.selectSection(category.modelData) }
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

            // The selected section's rows, loaded by their file with the page handed over.
            Loader {
                id: sectionRows

                readonly property string file: ["SettingAccountRows.qml", "SettingGeneralRows.qml",
                                                "SettingFeatureRows.qml", "SettingHelpRows.qml"][body.page.controller.section]

                function build() {
                    setSource(file, { page: body.page })
                }

                width: parent.width
                onFileChanged: build()
                Component.onCompleted: build()
            }

            MineList {
                visible: body.page.controller.section === 0
                topGap: true
                MineListItem {
                    objectName: "settingSwitchAccount"
                    title: I18n.t("user.switchAccount")
                    arrow: true
                    tappable: true
                    onTapped: body.page.controller.open("/mine/accounts")
                }
                MineListItem {
                    objectName: "settingLogout"
                    title: I18n.t("user.exitLogin")
                    tappable: true
                    onTapped: body.page.controller.confirmLogout(body.page)
                }
            }
        }
    }
}
