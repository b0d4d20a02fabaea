pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.People

// Searches the local contact book as the user types: friends, then groups.
Rectangle {
    id: page

    required property LocalSearchController controller
    property string type

    readonly property real unit: Rpx.unit

    color: "#EDEDED"

    Component.onCompleted: field.forceActiveFocus()

    PeopleBar {
        id: bar

        title: I18n.t(page.controller.titleKey)
        canGoBack: page.controller.canGoBack
        onBack: page.controller.goBack()
    }

    Rectangle {
        id: searchRow

        anchors.top: bar.bottom
        width: parent.width
        height: 100 * page.unit
        color: "#FFFFFF"

        KitIcon {
            id: searchIcon

            anchors.left: parent.left
            anchors.leftMargin: 30 * page.unit
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 18
            color: "#999999"
        }

        TextField {
            id: field

            objectName: "localSearchField"
            anchors.left: searchIcon.right
            anchors.leftMargin: 8
            anchors.right: clear.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: I18n.t("common.keywords")
            text: page.controller.keyword
            background: null
            font.pixelSize: 15
            onTextEdited: page.controller.keyword = text
        }

        KitIcon {
            id: clear

            anchors.right: parent.right
            anchors.rightMargin: 30 * page.unit
            anchors.verticalCenter: parent.verticalCenter
            visible: page.controller.keyword.length > 0
            name: "close"
            size: 16
            color: "#999999"

            TapHandler {
                onTapped: page.controller.keyword = ""
            }
        }
    }

    ContactsEmpty {
        anchors.centerIn: list
        visible: page.controller.empty
        caption: I18n.t("common.none")
    }

    ListView {
        id: list

        objectName: "localSearchList"
        anchors.top: searchRow.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        model: page.controller.results

        delegate: Rectangle {
            id: row

            required property int index
            required property string title
            required property string avatar
            required property string kind

            width: ListView.view.width
            height: kind === "header" ? 60 * page.unit : 120 * page.unit
            color: kind === "header" ? "#EDEDED" : (rowHover.hovered ? "#F7F7F7" : "#FFFFFF")

            Text {
                anchors.left: parent.left
                anchors.leftMargin: 30 * page.unit
                anchors.verticalCenter: parent.verticalCenter
                visible: row.kind === "header"
                text: row.kind === "header" ? I18n.t(row.title) : ""
                textFormat: Text.PlainText
                font.pixelSize: 24 * page.unit
                color: "#999999"
            }

            ContactAvatar {
                id: rowAvatar
                circular: true

                anchors.left: parent.left
                anchors.leftMargin: 30 * page.unit
                anchors.verticalCenter: parent.verticalCenter
                visible: row.kind !== "header"
                sizeRpx: 80
                avatarUrl: row.avatar
            }

            Text {
                anchors.left: rowAvatar.right
                anchors.leftMargin: 20 * page.unit
                anchors.right: parent.right
                anchors.rightMargin: 30 * page.unit
                anchors.verticalCenter: parent.verticalCenter
                visible: row.kind !== "header"
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 30 * page.unit
                color: "#1A1A1A"
            }

            HoverHandler {
                id: rowHover

                enabled: row.kind !== "header"
                cursorShape: Qt.PointingHandCursor
            }

            TapHandler {
                enabled: row.kind !== "header"
                onTapped: page.controller.open(row.index)
            }
        }
    }
}
