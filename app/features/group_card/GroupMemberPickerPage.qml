pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.GroupCard

// Adds friends to a group: friends who are not members yet, with search and ticks; "done"
// sends the ticked ones (in the order ticked) and closes the page.
Rectangle {
    id: page

    required property GroupMemberPickerController controller
    property string groupId

    color: Theme.pageBackground

    GroupPageBar {
        id: bar

        title: I18n.t("group.addUser")
        canGoBack: page.controller.canGoBack
        onBack: page.controller.goBack()

        Rectangle {
            id: complete

            objectName: "pickerComplete"
            width: completeText.implicitWidth + 20
            height: 30
            radius: Theme.radiusSmall
            color: completeHover.hovered && enabled ? Theme.primaryHover : "transparent"
            enabled: page.controller.canComplete
            activeFocusOnTab: true
            border.color: activeFocus ? Theme.primary : "transparent"
            border.width: 1.5
            Keys.onReturnPressed: page.controller.submit()
            Keys.onSpacePressed: page.controller.submit()

            Text {
                id: completeText

                anchors.centerIn: parent
                text: I18n.t("common.complete")
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontSizeLarge
                color: complete.enabled ? Theme.primary : Theme.textHint
            }

            HoverHandler {
                id: completeHover

                cursorShape: complete.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            }

            TapHandler {
                onTapped: page.controller.submit()
            }
        }
    }

    Rectangle {
        id: searchRow

        anchors.top: bar.bottom
        width: parent.width
        height: 96 * Rpx.unit
        color: Theme.surface

        KitIcon {
            id: searchIcon

            anchors.left: parent.left
            anchors.leftMargin: 30 * Rpx.unit
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 18
            color: Theme.textSecondary
        }

        TextField {
            objectName: "pickerSearch"
            anchors.left: searchIcon.right
            anchors.leftMargin: 8
            anchors.right: checkedText.visible ? checkedText.left : parent.right
            anchors.rightMargin: 20 * Rpx.unit
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: I18n.t("common.keywords")
            text: page.controller.keyword
            background: null
            font.pixelSize: Theme.fontSizeSubhead
            onTextEdited: page.controller.keyword = text
        }

        Text {
            id: checkedText

            objectName: "pickerCount"
            anchors.right: parent.right
            anchors.rightMargin: 30 * Rpx.unit
            anchors.verticalCenter: parent.verticalCenter
            visible: page.controller.pickedCount > 0
            text: I18n.t("common.checked") + " " + page.controller.pickedCount
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSizeSubhead
            color: Theme.primary
        }
    }

    ListView {
        id: list

        objectName: "pickerList"
        anchors.top: searchRow.bottom
        anchors.topMargin: 1
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        visible: !page.controller.loading
        model: page.controller.candidates
        boundsBehavior: Flickable.StopAtBounds

        delegate: Rectangle {
            id: row

            required property string userId
            required property string title
            required property string avatar
            required property bool picked

            objectName: "pickerRow_" + userId
            width: ListView.view.width
            height: 110 * Rpx.unit
            color: rowHover.hovered ? Theme.surfacePressed : Theme.surface
            activeFocusOnTab: true
            Keys.onReturnPressed: page.controller.toggle(userId)
            Keys.onSpacePressed: page.controller.toggle(userId)

            ContactAvatar {
                id: rowAvatar

                anchors.left: parent.left
                anchors.leftMargin: 30 * Rpx.unit
                anchors.verticalCenter: parent.verticalCenter
                sizeRpx: 80
                circular: true
                avatarUrl: row.avatar
            }

            Text {
                anchors.left: rowAvatar.right
                anchors.leftMargin: 20 * Rpx.unit
                anchors.right: check.left
                anchors.rightMargin: 20 * Rpx.unit
                anchors.verticalCenter: parent.verticalCenter
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.fontSizeLarge
                color: Theme.text
            }

            KitIcon {
                id: check

                anchors.right: parent.right
                anchors.rightMargin: 30 * Rpx.unit
                anchors.verticalCenter: parent.verticalCenter
                name: row.picked ? "checkboxOn" : "checkbox"
                size: 22
                color: row.picked ? Theme.primary : Theme.controlBorder
                lineWidth: 1.6
            }

            Rectangle {
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.leftMargin: 130 * Rpx.unit
                anchors.right: parent.right
                height: 0.5
                color: Theme.divider
            }

            HoverHandler {
                id: rowHover

                cursorShape: Qt.PointingHandCursor
            }

            TapHandler {
                onTapped: page.controller.toggle(row.userId)
            }
        }
    }

    CircularSpinner {
        anchors.centerIn: list
        width: 28
        height: 28
        visible: page.controller.loading
    }

    ContactsEmpty {
        objectName: "pickerEmpty"
        anchors.centerIn: list
        visible: !page.controller.loading && list.count === 0
        caption: I18n.t("common.none")
    }
}
