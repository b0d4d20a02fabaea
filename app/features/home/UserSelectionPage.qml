pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vantorell.Ui
import Vantorell.Home

// Picks friends for a new group chat. The complete button creates the group (once, however
// often it is pressed) and the new group's chat takes this page's place.
Rectangle {
    id: page

    required property UserSelectionController controller
    // From the route; the controller was given the same preset ids.
    property var preselected: []

    color: Theme.pageBackground

    function goBack() {
        controller.goBack()
    }

    // Top bar.
    Rectangle {
        id: bar

        width: parent.width
        height: Rpx.statusBarHeight + Rpx.customBarHeight
        color: Theme.pageBackground

        IconButton {
            objectName: "selectionBack"
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            icon: "back"
            size: 20
            visible: page.controller.canGoBack
            onClicked: page.goBack()
        }

        Text {
            anchors.centerIn: parent
            text: I18n.t("user.createGroup")
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSizeTitle
            font.weight: Font.DemiBold
            color: Theme.text
        }

        CircularSpinner {
            objectName: "selectionSpinner"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            visible: page.controller.submitting
        }

        Rectangle {
            id: complete

            objectName: "selectionComplete"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            visible: !page.controller.submitting
            width: completeText.implicitWidth + 20
            height: 30
            radius: Theme.radiusSmall
            color: completeHover.hovered && enabled ? Theme.primaryHover : "transparent"
            enabled: page.controller.canSubmit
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

    // Search field.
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
            id: search

            objectName: "selectionSearch"
            anchors.left: searchIcon.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 20 * Rpx.unit
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: I18n.t("common.keywords")
            text: page.controller.keyword
            background: null
            font.pixelSize: Theme.fontSizeSubhead
            onTextEdited: page.controller.keyword = text
        }
    }

    ListView {
        id: list

        objectName: "selectionList"
        anchors.top: searchRow.bottom
        anchors.topMargin: 1
        anchors.bottom: pickedBar.visible ? pickedBar.top : parent.bottom
        width: parent.width
        clip: true
        model: page.controller.friends
        boundsBehavior: Flickable.StopAtBounds

        delegate: Rectangle {
            id: row

            required property string userId
            required property string title
            required property string avatar
            required property bool picked

            objectName: "selectionRow_" + row.userId
            width: ListView.view.width
            height: 110 * Rpx.unit
            color: rowHover.hovered ? Theme.surfacePressed : Theme.surface
            activeFocusOnTab: true
            Keys.onReturnPressed: page.controller.toggle(row.userId)
            Keys.onSpacePressed: page.controller.toggle(row.userId)

            UserAvatar {
                id: rowAvatar

                anchors.left: parent.left
                anchors.leftMargin: 30 * Rpx.unit
                anchors.verticalCenter: parent.verticalCenter
                size: 80 * Rpx.unit
                source: row.avatar
                round: true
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

                objectName: "selectionCheck"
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

            Rectangle {
                anchors.fill: parent
                color: "transparent"
                border.color: Theme.primary
                border.width: 1.5
                visible: row.activeFocus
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

    Column {
        objectName: "selectionEmpty"
        anchors.centerIn: list
        visible: list.count === 0
        spacing: 12

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "person"
            size: 56
            color: Theme.controlBorder
            lineWidth: 1.4
        }

        Text {
            objectName: "selectionEmptyText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.t(page.controller.emptyKey)
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSizeBody
            color: Theme.textSecondary
        }
    }

    // The picked friends, in picking order; tapping one unticks it.
    Rectangle {
        id: pickedBar

        objectName: "pickedBar"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 130 * Rpx.unit + Rpx.bottomSafeHeight
        visible: page.controller.pickedCount > 0
        color: Theme.surfaceSubtle

        Rectangle {
            width: parent.width
            height: 0.5
            color: Theme.border
        }

        Flickable {
            anchors.fill: parent
            anchors.leftMargin: 20 * Rpx.unit
            anchors.rightMargin: 20 * Rpx.unit
            contentWidth: pickedRow.width
            flickableDirection: Flickable.HorizontalFlick
            clip: true

            Row {
                id: pickedRow

                height: parent.height
                spacing: 16 * Rpx.unit

                Repeater {
                    model: page.controller.pickedFriends

                    HoverHighlight {
                        id: pickedAvatar

                        required property var modelData
                        // Not anchored: a Repeater's delegate has no parent while it is made.
                        y: (pickedRow.height - height) / 2
                        width: 80 * Rpx.unit
                        height: 80 * Rpx.unit
                        radius: width / 2

                        UserAvatar {
                            anchors.fill: parent
                            size: 80 * Rpx.unit
                            source: pickedAvatar.modelData.avatar
                            round: true
                        }

                        TapHandler {
                            onTapped: page.controller.toggle(pickedAvatar.modelData.userId)
                        }
                    }
                }

                Text {
                    objectName: "pickedCount"
                    anchors.verticalCenter: parent.verticalCenter
                    text: I18n.t("common.checked") + " " + page.controller.pickedCount + " "
                          + I18n.t(page.controller.pickedCount === 1 ? "group.per.one" : "group.per")
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontSizeBody
                    color: Theme.textMuted
                }
            }
        }
    }
}
