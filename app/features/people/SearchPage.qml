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

    color: Theme.pageBackground

    // Typing lands in the field: at once, and whenever the page itself is given focus (the
    // view that shows it does so once it has placed it).
    Component.onCompleted: field.forceActiveFocus()
    onActiveFocusChanged: if (activeFocus) field.forceActiveFocus()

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

            objectName: "localSearchField"
            anchors.left: searchIcon.right
            anchors.leftMargin: 8
            anchors.right: clear.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: I18n.t("common.keywords")
            text: page.controller.keyword
            background: null
            font.pixelSize: Theme.fontSizeSubhead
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
            color: Theme.textSecondary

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
            color: kind === "header" ? Theme.pageBackground : (rowHover.hovered ? Theme.surfaceSubtle : Theme.surface)

            Text {
                anchors.left: parent.left
                anchors.leftMargin: 30 * page.unit
                anchors.verticalCenter: parent.verticalCenter
                visible: row.kind === "header"
                text: row.kind === "header" ? I18n.t(row.title) : ""
                textFormat: Text.PlainText
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSmall, page.unit, DesktopFlags.features)
                color: Theme.textSecondary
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
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSubhead, page.unit, DesktopFlags.features)
                color: Theme.text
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
