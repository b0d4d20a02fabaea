pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vantorell.Ui
import Vantorell.Home

// The add-in-circle trigger and its dark menu. The entries are asked for each time the menu
// opens, so a configuration change shows at the next opening. Esc closes the menu; the keys
// move between entries, Enter chooses one.
Item {
    id: menu

    required property HomeController controller
    // Whose menu this is: "contacts" starts with creating a group, others with refreshing.
    property string tabId: "message"
    property color color: Theme.text
    property real size: 24
    // Callers pass the empty text: the trigger shows no tooltip then.
    property string tooltip: ""
    property var entries: []
    readonly property alias opened: popup.opened
    // The popup lives over the window: it measures with the trigger's layout unit.
    readonly property real unit: Rpx.unit

    implicitWidth: size
    implicitHeight: size
    activeFocusOnTab: true

    function open() {
        entries = controller.addMenuEntries(tabId)
        popup.open()
    }

    function choose(action) {
        popup.close()
        controller.chooseAddAction(action)
    }

    Keys.onReturnPressed: open()
    Keys.onSpacePressed: open()

    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: width / 2
        color: "transparent"
        border.color: Theme.primary
        border.width: 2
        visible: menu.activeFocus
    }

    HoverHighlight {
        objectName: "addMenuTrigger"
        anchors.fill: parent
        radius: width / 2

        KitIcon {
            width: menu.size
            height: menu.size
            size: menu.size
            name: "addCircle"
            color: menu.color
            lineWidth: 1.6
        }

        TapHandler {
            onTapped: menu.open()
        }
    }

    ToolTip.visible: tooltip.length > 0 && hover.hovered
    ToolTip.delay: 500
    ToolTip.text: tooltip

    HoverHandler {
        id: hover
    }

    Popup {
        id: popup

        objectName: "addMenuPopup"
        y: menu.height + 8
        x: Math.min(0, menu.width - width)
        padding: 0
        // Modal without a veil: a press outside only closes the menu, and nothing under it
        // hears a click meant for an entry.
        modal: true
        dim: false
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        onOpened: if (list.children.length > 0) list.children[0].forceActiveFocus()

        background: Rectangle {
            color: Theme.addMenuBackground
            radius: Theme.radiusLarge
        }

        contentItem: Column {
            id: list

            Repeater {
                model: menu.entries

                delegate: Rectangle {
                    id: entry

                    required property var modelData
                    required property int index

                    objectName: "addMenuEntry_" + modelData.action
                    width: 330 * menu.unit
                    height: 96 * menu.unit
                    radius: Theme.radiusLarge
                    color: entryHover.hovered || activeFocus ? Theme.inverseHover : "transparent"
                    activeFocusOnTab: true

                    Keys.onReturnPressed: menu.choose(modelData.action)
                    Keys.onEnterPressed: menu.choose(modelData.action)
                    Keys.onSpacePressed: menu.choose(modelData.action)
                    Keys.onDownPressed: nextItemInFocusChain(true).forceActiveFocus()
                    Keys.onUpPressed: nextItemInFocusChain(false).forceActiveFocus()

                    Rectangle {
                        anchors.fill: parent
                        color: "transparent"
                        radius: Theme.radiusLarge
                        border.color: Theme.inverseSoft
                        border.width: 1
                        visible: entry.activeFocus
                    }

                    Row {
                        anchors.left: parent.left
                        anchors.leftMargin: 32 * menu.unit
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 14

                        KitIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: entry.modelData.icon
                            size: 20
                            color: Theme.textInverse
                            lineWidth: 1.6
                        }

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.modelData.label
                            textFormat: Text.PlainText
                            color: Theme.textInverse
                            font.pixelSize: Theme.fontSizeSubhead
                        }
                    }

                    HoverHandler {
                        id: entryHover

                        cursorShape: Qt.PointingHandCursor
                    }

                    // Takes the press itself, so it never reaches a row under the menu.
                    MouseArea {
                        anchors.fill: parent
                        onClicked: menu.choose(entry.modelData.action)
                    }
                }
            }
        }
    }
}
