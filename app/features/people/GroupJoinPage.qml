import QtQuick
import Vantorell.Ui
import Vantorell.People

// A group's card from a scanned or shared code: picture, name and size, and one button that
// joins the group or opens its chat.
Rectangle {
    id: page

    required property GroupJoinController controller
    property string groupId
    property var joinInfo

    readonly property real unit: Rpx.unit

    color: Theme.pageBackground

    Component.onCompleted: controller.load()

    PeopleBar {
        id: bar

        title: I18n.t("group.meessage")
        canGoBack: page.controller.canGoBack
        onBack: page.controller.goBack()
    }

    Item {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        CircularSpinner {
            anchors.centerIn: parent
            width: 28
            height: 28
            visible: page.controller.loading
        }

        Column {
            anchors.centerIn: parent
            width: parent.width
            spacing: 20 * page.unit
            visible: !page.controller.loading && !page.controller.hasInfo

            Text {
                objectName: "groupJoinError"
                width: parent.width
                text: page.controller.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.unit, DesktopFlags.features)
                color: Theme.textBody
            }

            KitButton {
                kind: "outlined"
                anchors.horizontalCenter: parent.horizontalCenter
                text: I18n.t("common.retry")
                onClicked: page.controller.load()
            }
        }

        Column {
            width: parent.width
            y: 100 * page.unit
            visible: !page.controller.loading && page.controller.hasInfo

            ContactAvatar {
                anchors.horizontalCenter: parent.horizontalCenter
                sizeRpx: 240
                circular: false
                cornerRpx: 24
                avatarUrl: page.controller.avatar
            }

            Item {
                width: 1
                height: 20 * page.unit
            }

            Text {
                objectName: "groupJoinTitle"
                width: parent.width - 60 * page.unit
                anchors.horizontalCenter: parent.horizontalCenter
                text: page.controller.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSubhead, page.unit, DesktopFlags.features)
                color: Theme.textBody
            }

            Item {
                width: 1
                height: 60 * page.unit
            }

            Rectangle {
                objectName: "groupJoinButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width - 120 * page.unit
                height: 90 * page.unit
                radius: Theme.rpxRadiusSmall * page.unit
                color: page.controller.joining ? Theme.secondaryBusy : Theme.secondary

                Text {
                    anchors.centerIn: parent
                    visible: !page.controller.joining
                    text: page.controller.joined ? I18n.t("group.goto") : I18n.t("group.join")
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSubhead, page.unit, DesktopFlags.features)
                    color: Theme.textInverse
                }

                CircularSpinner {
                    anchors.centerIn: parent
                    width: 34 * page.unit
                    height: width
                    visible: page.controller.joining
                }

                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }

                TapHandler {
                    enabled: !page.controller.joining
                    onTapped: page.controller.act()
                }
            }
        }
    }
}
