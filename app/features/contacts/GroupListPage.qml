// qmllint disable unqualified
// The list's header and footer are made by the ListView outside this file's context, which
// Qt 6.4 refuses for bound components, so they read this page by id.
import QtQuick
import QtQuick.Controls
import Vantorell.Ui
import Vantorell.Contacts

// The user's groups in four tabs (all, created, managed, joined) with a keyword search over
// every group. Pull down to sync; a tap opens the group's chat.
Rectangle {
    id: page

    required property GroupListController controller

    color: "#EDEDED"

    Timer {
        interval: 0
        running: true
        onTriggered: page.controller.shown()
    }

    Rectangle {
        id: bar

        width: parent.width
        height: Rpx.statusBarHeight + Rpx.customBarHeight
        color: "#EDEDED"

        Item {
            id: back

            objectName: "groupListBack"
            visible: page.controller.canGoBack
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32

            KitIcon {
                anchors.centerIn: parent
                name: "back"
                size: 20
            }

            TapHandler {
                onTapped: page.controller.goBack()
            }
        }

        Text {
            anchors.centerIn: parent
            width: parent.width - 2 * 56
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: I18n.t("group.groupList")
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: "#1A1A1A"
        }

        Item {
            objectName: "groupSearchToggle"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32

            KitIcon {
                anchors.centerIn: parent
                name: page.controller.searching ? "close" : "search"
                size: 20
            }

            HoverHandler {
                id: toggleHover
            }

            ToolTip.visible: toggleHover.hovered
            ToolTip.delay: 500
            ToolTip.text: page.controller.searching ? I18n.t("common.close") : I18n.t("common.search")

            TapHandler {
                onTapped: page.controller.searching = !page.controller.searching
            }
        }
    }

    Rectangle {
        id: header

        anchors.top: bar.bottom
        width: parent.width
        height: 80 * Rpx.unit
        color: "#FFFFFF"

        Flickable {
            anchors.fill: parent
            visible: !page.controller.searching
            contentWidth: tabs.width
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Row {
                id: tabs

                height: parent.height

                Repeater {
                    model: page.controller.tabLabelKeys

                    Item {
                        id: tabItem

                        required property int index
                        required property string modelData
                        readonly property bool selected: page.controller.tab === index

                        objectName: "groupTab" + index
                        width: label.implicitWidth + 48 * Rpx.unit
                        height: tabs.height

                        Text {
                            id: label

                            anchors.centerIn: parent
                            text: I18n.t(tabItem.modelData)
                            textFormat: Text.PlainText
                            font.pixelSize: 28 * Rpx.unit
                            color: tabItem.selected ? "#2782D7" : "#555555"
                        }

                        Rectangle {
                            anchors.bottom: parent.bottom
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: label.implicitWidth
                            height: 4 * Rpx.unit
                            color: "#2782D7"
                            visible: tabItem.selected
                        }

                        TapHandler {
                            onTapped: page.controller.tab = tabItem.index
                        }
                    }
                }
            }
        }

        Item {
            anchors.fill: parent
            visible: page.controller.searching

            KitIcon {
                id: searchIcon

                x: 24 * Rpx.unit
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 32 * Rpx.unit
                color: "#999999"
            }

            TextField {
                id: field

                objectName: "groupSearchField"
                anchors.left: searchIcon.right
                anchors.leftMargin: 12 * Rpx.unit
                anchors.right: searchButton.left
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: I18n.t("common.keywords")
                font.pixelSize: 28 * Rpx.unit
                background: null
                onAccepted: page.controller.applyKeyword(text)
                onTextChanged: {
                    if (text.length === 0)
                        page.controller.applyKeyword("")
                }
                onVisibleChanged: {
                    if (visible)
                        forceActiveFocus()
                    else
                        clear()
                }
            }

            Text {
                id: searchButton

                objectName: "groupSearchButton"
                anchors.right: parent.right
                anchors.rightMargin: 24 * Rpx.unit
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.t("common.search")
                textFormat: Text.PlainText
                font.pixelSize: 28 * Rpx.unit
                color: "#2782D7"

                TapHandler {
                    onTapped: page.controller.applyKeyword(field.text)
                }
            }
        }
    }

    Rectangle {
        id: line

        anchors.top: header.bottom
        width: parent.width
        height: 1
        color: "#E5E5E5"
    }

    ListView {
        id: list

        objectName: "groupList"
        anchors.top: line.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        // Rows are sized in layout units: none is built before the unit is known.
        model: Rpx.unit > 0 ? page.controller.model : null
        boundsBehavior: Flickable.DragOverBounds

        onDragEnded: {
            if (contentY - originY < -120 * Rpx.unit && !page.controller.refreshing)
                page.controller.refresh()
        }

        header: Item {
            width: list.width
            height: page.controller.refreshing ? 48 : 0
            visible: height > 0

            CircularSpinner {
                anchors.centerIn: parent
                width: 24
                height: 24
                color: "#2782D7"
                strokeWidth: 2.5
                running: parent.visible
            }
        }

        delegate: Rectangle {
            id: groupRow

            required property int index
            required property string groupId
            required property string title
            required property string avatar
            required property bool owned

            width: list.width
            height: 110 * Rpx.unit
            color: rowHover.hovered ? "#F5F5F5" : "#FFFFFF"

            HoverHandler {
                id: rowHover
            }

            TapHandler {
                onTapped: page.controller.open(groupRow.index)
            }

            ContactAvatar {
                x: 30 * Rpx.unit
                y: (parent.height - 90 * Rpx.unit) / 2
                avatarUrl: groupRow.avatar
                sizeRpx: 90
                circular: page.controller.circleAvatar
                showOnline: false
                placeholderIcon: "group"
            }

            Text {
                anchors.left: parent.left
                anchors.leftMargin: (30 + 90 + 6 + 20) * Rpx.unit
                anchors.right: ownerIcon.visible ? ownerIcon.left : parent.right
                anchors.rightMargin: 30 * Rpx.unit
                anchors.verticalCenter: parent.verticalCenter
                text: groupRow.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 30 * Rpx.unit
                color: "#333333"
            }

            KitIcon {
                id: ownerIcon

                objectName: "groupOwnerIcon"
                visible: groupRow.owned
                anchors.right: parent.right
                anchors.rightMargin: 30 * Rpx.unit
                anchors.verticalCenter: parent.verticalCenter
                name: "group"
                size: 34 * Rpx.unit
                color: "#999999"

                HoverHandler {
                    id: ownerHover
                }

                ToolTip.visible: ownerHover.hovered
                ToolTip.delay: 500
                ToolTip.text: I18n.t("group.owner")
            }

            Rectangle {
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.leftMargin: (30 + 90 + 6 + 20) * Rpx.unit
                anchors.right: parent.right
                height: 1
                color: "#EDEDED"
            }
        }

        footer: Item {
            width: list.width
            height: list.count === 0 ? emptyState.height + 80 * Rpx.unit : 0
            visible: list.count === 0

            ContactsEmpty {
                id: emptyState

                objectName: "groupsEmpty"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 80 * Rpx.unit
                caption: I18n.t("common.none")
            }
        }
    }
}
