pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.People

// Finds users on the server: a keyword, then one row per user found.
Rectangle {
    id: page

    required property UserSearchController controller

    readonly property real unit: Rpx.unit

    color: Theme.pageBackground

    // Typing lands in the field: at once, and whenever the page itself is given focus (the
    // view that shows it does so once it has placed it).
    Component.onCompleted: field.forceActiveFocus()
    onActiveFocusChanged: if (activeFocus) field.forceActiveFocus()

    PeopleBar {
        id: bar

        title: I18n.t("friend.seachFriend")
        canGoBack: page.controller.canGoBack
        onBack: page.controller.goBack()
    }

    Rectangle {
        id: searchRow

        anchors.top: bar.bottom
        width: parent.width
        height: 100 * page.unit
        color: Theme.surface

        KitIcon {
            id: searchIcon

            anchors.left: parent.left
            anchors.leftMargin: 30 * page.unit
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 18
            color: Theme.textSecondary
        }

        TextField {
            id: field

            objectName: "userSearchField"
            anchors.left: searchIcon.right
            anchors.leftMargin: 8
            anchors.right: searchButton.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: I18n.t("user.seachUser")
            text: page.controller.keyword
            background: null
            font.pixelSize: Theme.fontSizeSubhead
            onTextEdited: page.controller.keyword = text
            onAccepted: page.controller.search()
        }

        KitButton {
            id: searchButton

            objectName: "userSearchButton"
            anchors.right: parent.right
            anchors.rightMargin: 20 * page.unit
            anchors.verticalCenter: parent.verticalCenter
            kind: "filled"
            text: I18n.t("common.search")
            enabled: !page.controller.loading
            onClicked: page.controller.search()
        }
    }

    CircularSpinner {
        anchors.centerIn: list
        width: 28
        height: 28
        visible: page.controller.loading
    }

    ContactsEmpty {
        anchors.centerIn: list
        visible: !page.controller.loading && list.count === 0
        caption: I18n.t(page.controller.emptyKey)
    }

    ListView {
        id: list

        objectName: "userSearchList"
        anchors.top: searchRow.bottom
        anchors.topMargin: 1
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        visible: !page.controller.loading
        model: page.controller.results

        delegate: Rectangle {
            id: row

            required property int index
            required property string title
            required property string avatar
            required property string action

            width: ListView.view.width
            height: 120 * page.unit
            color: rowHover.hovered ? Theme.surfaceSubtle : Theme.surface

            ContactAvatar {
                id: rowAvatar
                circular: true

                anchors.left: parent.left
                anchors.leftMargin: 30 * page.unit
                anchors.verticalCenter: parent.verticalCenter
                sizeRpx: 80
                avatarUrl: row.avatar
            }

            Text {
                anchors.left: rowAvatar.right
                anchors.leftMargin: 20 * page.unit
                anchors.right: actionText.left
                anchors.rightMargin: 20 * page.unit
                anchors.verticalCenter: parent.verticalCenter
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSubhead, page.unit, DesktopFlags.features)
                color: Theme.text
            }

            HoverHandler {
                id: rowHover

                cursorShape: Qt.PointingHandCursor
            }

            // The row opens the profile, the action beside it its own step: one click never
            // reaches both (two handlers over one point would each open a page).
            Item {
                objectName: "userSearchRow"
                anchors.left: parent.left
                anchors.right: actionText.left
                height: parent.height

                TapHandler {
                    onTapped: page.controller.openProfile(row.index)
                }
            }

            Text {
                id: actionText

                objectName: "userSearchAction"
                anchors.right: parent.right
                anchors.rightMargin: 30 * page.unit
                anchors.verticalCenter: parent.verticalCenter
                text: row.action === "send" ? I18n.t("message.send") : I18n.t("common.view")
                textFormat: Text.PlainText
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeFootnote, page.unit, DesktopFlags.features)
                color: Theme.primary

                TapHandler {
                    onTapped: page.controller.act(row.index)
                }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.leftMargin: 130 * page.unit
                anchors.right: parent.right
                height: 0.5
                color: Theme.divider
            }
        }
    }
}
