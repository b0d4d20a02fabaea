pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui

// The popup menu of Dialogs.showAppMenu: one 48-high row per item, opened with its top-left
// corner at `position` (window coordinates) and kept inside the window. Choosing a row
// closes the menu with the row's value; a row with `enabled: false` is greyed and inert.
KitPopup {
    id: menu

    // [{ value, label, enabled }, ...]
    required property var items
    required property rect position
    // When not negative and the menu does not fit below `position`: the menu's bottom edge
    // (above its anchor) instead.
    property real flipBottom: -1
    readonly property bool flipped: flipBottom >= 0 && parent !== null
                                    && position.y + height + 8 > parent.height

    // The window's unit (the menu lives in the window's overlay), kept at phone size on the
    // desktop like the kit's dialogs: a wide window measures as if it were 500 wide.
    readonly property real unit: DesktopFlags.features ? Math.min(rows.Rpx.unit, 500 / 750)
                                                       : rows.Rpx.unit

    modal: true
    dim: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    x: position.x
    y: flipped ? Math.max(8, flipBottom - height) : position.y
    margins: 8
    topPadding: 8
    bottomPadding: 8

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 }
    }

    background: Item {
        objectName: "appMenu"

        ElevationShadow {
            anchors.fill: parent
            radius: Theme.menuRadius
            elevation: Theme.menuElevation
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.menuRadius
            color: Theme.menuBackground
        }
    }

    contentItem: Item {
        // Between 112 and 280 wide, like a standard menu.
        implicitWidth: Math.max(112, Math.min(280, rows.widest + 32))
        implicitHeight: rows.implicitHeight

        Column {
            id: rows

            readonly property real widest: {
                let w = 0
                for (let i = 0; i < children.length; ++i) {
                    if (children[i].labelWidth !== undefined)
                        w = Math.max(w, children[i].labelWidth)
                }
                return w
            }

            width: parent.width

            Repeater {
                model: menu.items

                delegate: MouseArea {
                    id: row

                    required property int index
                    required property var modelData
                    readonly property real labelWidth: label.implicitWidth

                    objectName: "appMenuRow" + index
                    width: rows.width
                    height: 48
                    enabled: row.modelData.enabled !== false
                    hoverEnabled: true
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor

                    Rectangle {
                        anchors.fill: parent
                        visible: row.containsMouse || row.pressed
                        color: row.pressed ? Theme.pressedOverlay : Theme.hoverOverlay
                    }

                    Text {
                        id: label

                        anchors.verticalCenter: parent.verticalCenter
                        x: 16
                        width: parent.width - 32
                        text: row.modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: row.enabled ? Theme.textBody : Theme.textHint
                        // The theme's menu size on the desktop, the design units on a phone.
                        font.pixelSize: DesktopFlags.features ? Theme.menuItemTextSize
                                                              : Theme.rpxFontSizeItem * menu.unit
                    }

                    onClicked: menu.done(row.modelData.value)
                }
            }
        }
    }
}
