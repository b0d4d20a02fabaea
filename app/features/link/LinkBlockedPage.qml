import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.Link

// Stands in place of a link that must not be opened; it offers no way to open it.
Rectangle {
    id: page

    required property LinkPageController controller
    // The route's argument; the controller holds the same address.
    property string url
    readonly property real unit: Rpx.unit

    color: Theme.surface

    LinkPageBar {
        id: bar

        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: I18n.t("link.blockedAppBar")
        unit: page.unit
        onBack: page.controller.close()
    }

    Flickable {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentHeight: Math.max(height, content.height + 96 * page.unit)
        clip: true

        Column {
            id: content

            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(48 * page.unit, (parent.height - height) / 2 - 48 * page.unit)
            width: Math.min(parent.width - 64 * page.unit, 640)
            spacing: 0

            LinkBadge {
                anchors.horizontalCenter: parent.horizontalCenter
                mark: "!"
                unit: page.unit
                color: Theme.error
            }
            Item { width: 1; height: 40 * page.unit }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: I18n.t("link.blockedTitle")
                font.pixelSize: Math.max(Theme.fontSizeTitle, Theme.rpxFontSizeHeadline * page.unit)
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Item { width: 1; height: 24 * page.unit }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                lineHeight: 1.6
                text: I18n.t("link.blockedBody")
                font.pixelSize: Math.max(Theme.fontSizeFootnote, Theme.rpxFontSizeBody * page.unit)
                color: Theme.textTertiary
            }
            Item { width: 1; height: 32 * page.unit; visible: page.controller.url !== "" }
            Rectangle {
                objectName: "linkAddressBox"
                visible: page.controller.url !== ""
                width: parent.width
                height: address.height + 32 * page.unit
                radius: Theme.rpxRadiusLarge * page.unit
                color: Theme.surfacePressed

                Text {
                    id: address

                    objectName: "linkAddress"
                    anchors.centerIn: parent
                    width: parent.width - 32 * page.unit
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 4
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: page.controller.url
                    font.pixelSize: Math.max(11, Theme.rpxFontSizeSmall * page.unit)
                    color: Theme.textSecondary
                }
            }
            Item { width: 1; height: 64 * page.unit }
            Button {
                id: backButton

                objectName: "linkBackButton"
                width: parent.width
                height: Math.max(40, 88 * page.unit)
                onClicked: page.controller.close()
                background: Rectangle {
                    radius: Theme.rpxRadiusLarge * page.unit
                    color: backButton.down ? Theme.border : Theme.pageBackground
                }
                contentItem: Text {
                    text: I18n.t("common.back")
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: Math.max(Theme.fontSizeSubhead, Theme.rpxFontSizeLarge * page.unit)
                    font.weight: Font.Medium
                    color: Theme.text
                }
            }
        }
    }
}
