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

    color: "#FFFFFF"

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
                font.pixelSize: Math.max(17, 36 * page.unit)
                font.weight: Font.DemiBold
                color: "#1A1A1A"
            }
            Item { width: 1; height: 24 * page.unit }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                lineHeight: 1.6
                text: I18n.t("link.blockedBody")
                font.pixelSize: Math.max(13, 28 * page.unit)
                color: "#888888"
            }
            Item { width: 1; height: 32 * page.unit; visible: page.controller.url !== "" }
            Rectangle {
                objectName: "linkAddressBox"
                visible: page.controller.url !== ""
                width: parent.width
                height: address.height + 32 * page.unit
                radius: 12 * page.unit
                color: "#F2F2F2"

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
                    font.pixelSize: Math.max(11, 24 * page.unit)
                    color: "#999999"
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
                    radius: 12 * page.unit
                    color: backButton.down ? "#DADADA" : "#EDEDED"
                }
                contentItem: Text {
                    text: I18n.t("common.back")
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: Math.max(15, 32 * page.unit)
                    font.weight: Font.Medium
                    color: "#1A1A1A"
                }
            }
        }
    }
}
