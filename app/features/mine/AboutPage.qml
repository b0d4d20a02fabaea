import QtQuick
import Vantorell.Ui
import Vantorell.Mine

// About: the logo, the site name and the running version, the feature introduction, the
// complaint form, the update check and, where one is present, the uninstaller.
Rectangle {
    id: page

    required property AboutController controller

    readonly property real u: Rpx.unit

    objectName: "aboutPage"
    color: Theme.surface

    MinePageBar {
        id: bar

        background: Theme.surface
        onBack: page.controller.back()
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: footer.top
        width: parent.width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column

            width: parent.width
            topPadding: 91 * page.u

            RoundedImage {
                objectName: "aboutLogo"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 120 * page.u
                height: 120 * page.u
                radius: 12 * page.u
                source: "qrc:/assets/images/logo.png"
            }

            Item { width: 1; height: 68 * page.u }

            Text {
                objectName: "aboutSiteName"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: page.controller.siteName
                textFormat: Text.PlainText
                font.pixelSize: Theme.rpxFontSizeDisplay * page.u
                font.weight: Font.DemiBold
                color: Theme.text
            }

            Item { width: 1; height: 8 * page.u }

            Text {
                objectName: "aboutVersion"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Version " + page.controller.versionName
                textFormat: Text.PlainText
                font.pixelSize: Theme.rpxFontSizeSubhead * page.u
                color: Theme.textMuted
            }

            Item { width: 1; height: 78 * page.u }

            MineList {
                margin: 44
                dividerIndent: 30

                MineListItem {
                    objectName: "aboutFeatures"
                    title: I18n.t("user.featureIntro")
                    arrow: true
                    tappable: true
                    onTapped: page.controller.openFeatures()
                }
                MineListItem {
                    objectName: "aboutComplaint"
                    title: I18n.t("chat.complaint")
                    arrow: true
                    tappable: true
                    onTapped: page.controller.openComplaint()
                }
                MineListItem {
                    objectName: "aboutUpdate"
                    title: I18n.t("user.versionUpdate")
                    arrow: true
                    tappable: true
                    onTapped: page.controller.checkUpdate(page)
                }
                MineListItem {
                    objectName: "aboutUninstall"
                    visible: page.controller.uninstallAvailable
                    title: I18n.t("user.uninstallApp")
                    arrow: true
                    tappable: true
                    onTapped: page.controller.uninstall(page)
                }
            }
        }
    }

    Text {
        id: footer

        objectName: "aboutCopyright"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 60 * page.u
        x: 30 * page.u
        width: parent.width - 60 * page.u
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: I18n.t("user.copyright")
        textFormat: Text.PlainText
        font.pixelSize: Theme.rpxFontSizeCaption * page.u
        color: Theme.textSecondary
    }
}
