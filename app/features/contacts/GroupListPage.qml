pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vantorell.Ui
import Vantorell.Contacts

// The user's groups in four tabs (all, created, managed, joined) with a keyword search over
// every group. Pull down to sync; a tap opens the group's chat.
Rectangle {
    id: page

    required property GroupListController controller

    color: Theme.pageBackground

    Timer {
        interval: 0
        running: true
        onTriggered: page.controller.shown()
    }

    Rectangle {
        id: bar

        width: parent.width
        height: Rpx.statusBarHeight + Rpx.customBarHeight
        color: Theme.pageBackground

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
            font.pixelSize: Theme.fontSizeTitle
            font.weight: Font.DemiBold
            color: Theme.text
        }

        Item {
            id: groupSearchToggle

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

            HoverTip {
                target: groupSearchToggle
                text: page.controller.searching ? I18n.t("common.close") : I18n.t("common.search")
                shown: toggleHover.hovered
            }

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
        color: Theme.surface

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
                            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, Rpx.unit, DesktopFlags.features)
                            color: tabItem.selected ? Theme.accentText : Theme.textStrong
                        }

                        Rectangle {
                            anchors.bottom: parent.bottom
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: label.implicitWidth
                            height: 4 * Rpx.unit
                            color: Theme.accentText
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
                color: Theme.textSecondary
            }

            TextField {
                id: field

                objectName: "groupSearchField"
                anchors.left: searchIcon.right
                anchors.leftMargin: 12 * Rpx.unit
                anchors.right: searchButton.left
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: I18n.t("common.keywords")
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, Rpx.unit, DesktopFlags.features)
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
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, Rpx.unit, DesktopFlags.features)
                color: Theme.accentText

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
        color: Theme.dividerStrong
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

        // Made by the list outside this file's context: files of their own, not bound
        // components, with the page's state bound onto them below.
        header: Qt.createComponent("ListRefreshHeader.qml")

        delegate: Rectangle {
            id: groupRow

            required property int index
            required property string groupId
            required property string title
            required property string avatar
            required property bool owned

            width: list.width
            height: 110 * Rpx.unit
            color: rowHover.hovered ? Theme.surfaceMuted : Theme.surface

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
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSubhead, Rpx.unit, DesktopFlags.features)
                color: Theme.textBody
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
                color: Theme.textSecondary

                HoverHandler {
                    id: ownerHover
                }

                HoverTip {
                    target: ownerIcon
                    text: I18n.t("group.owner")
                    shown: ownerHover.hovered
                }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.leftMargin: (30 + 90 + 6 + 20) * Rpx.unit
                anchors.right: parent.right
                height: 1
                color: Theme.pageBackground
            }
        }

        footer: Qt.createComponent("GroupListFooter.qml")
    }

    Binding {
        target: list.headerItem
        property: "color"
        value: Theme.accentText
    }

    Binding {
        target: list.headerItem
        property: "refreshing"
        value: page.controller.refreshing
    }
}
