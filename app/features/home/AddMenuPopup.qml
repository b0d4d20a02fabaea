pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vantorell.Ui

// The add menu's dark list under its trigger (ShellAddMenu), made at its first opening.
Popup {
    id: popup

    required property ShellAddMenu menu

    objectName: "addMenuPopup"
    y: popup.menu.height + 8
    x: Math.min(0, popup.menu.width - width)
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
            model: popup.menu.entries

            delegate: Rectangle {
                id: entry

                required property var modelData
                required property int index

                objectName: "addMenuEntry_" + modelData.action
                width: 330 * popup.menu.unit
                height: 96 * popup.menu.unit
                radius: Theme.radiusLarge
                color: entryHover.hovered || activeFocus ? Theme.inverseHover : "transparent"
                activeFocusOnTab: true

                Keys.onReturnPressed: popup.menu.choose(modelData.action)
                Keys.onEnterPressed: popup.menu.choose(modelData.action)
                Keys.onSpacePressed: popup.menu.choose(modelData.action)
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
                    anchors.leftMargin: 32 * popup.menu.unit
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
                    onClicked: popup.menu.choose(entry.modelData.action)
                }
            }
        }
    }
}
