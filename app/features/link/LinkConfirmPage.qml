import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.Link

// Asks before a link to an outside site is opened.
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
        title: I18n.t("link.confirmTitle")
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
                mark: "?"
                unit: page.unit
                color: Theme.primary
            }
            Item { width: 1; height: 40 * page.unit }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: I18n.t("link.confirmHeading")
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
                text: I18n.t("link.confirmBody")
                font.pixelSize: Math.max(Theme.fontSizeFootnote, Theme.rpxFontSizeBody * page.unit)
                color: Theme.textTertiary
            }
            Item { width: 1; height: 32 * page.unit; visible: page.controller.url !== "" }
            Text {
                objectName: "linkProvidedBy"
                width: parent.width
                visible: page.controller.url !== "" && page.controller.host !== ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: I18n.t("link.providedBy", { host: page.controller.host })
                font.pixelSize: Math.max(Theme.fontSizeFootnote, Theme.rpxFontSizeBody * page.unit)
                color: Theme.textStrong
            }
            Text {
                objectName: "linkAddress"
                width: parent.width
                visible: page.controller.url !== ""
                topPadding: 8 * page.unit
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 4
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: page.controller.url
                font.pixelSize: Math.max(11, Theme.rpxFontSizeSmall * page.unit)
                color: Theme.textSecondary
            }
            Item { width: 1; height: 64 * page.unit }
            Button {
                id: continueButton

                objectName: "linkContinue"
                width: parent.width
                height: Math.max(40, 88 * page.unit)
                enabled: page.controller.canContinue
                onClicked: page.controller.continueToLink()
                background: Rectangle {
                    radius: Theme.rpxRadiusLarge * page.unit
                    color: continueButton.enabled ? (continueButton.down ? Theme.primaryPressed : Theme.primary)
                                                  : Theme.textHint
                }
                contentItem: Text {
                    text: I18n.t("link.confirmContinue")
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: Math.max(Theme.fontSizeSubhead, Theme.rpxFontSizeLarge * page.unit)
                    font.weight: Font.Medium
                    color: Theme.surface
                }
            }
            Item { width: 1; height: 16 * page.unit }
            Button {
                id: cancelButton

                objectName: "linkCancel"
                width: parent.width
                height: Math.max(40, 88 * page.unit)
                flat: true
                onClicked: page.controller.close()
                background: Rectangle {
                    radius: Theme.rpxRadiusLarge * page.unit
                    color: cancelButton.down ? Theme.pageBackground : "transparent"
                }
                contentItem: Text {
                    text: I18n.t("common.cancel")
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: Math.max(Theme.fontSizeSubhead, Theme.rpxFontSizeLarge * page.unit)
                    color: Theme.link
                }
            }
        }
    }
}
