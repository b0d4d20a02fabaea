pragma ComponentBehavior: Bound

import QtQuick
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
    readonly property bool opened: menu.popup !== null && menu.popup.opened
    // Made at the first opening and kept: the home shows the trigger only.
    property var popup: null
    // The popup lives over the window: it measures with the trigger's layout unit.
    readonly property real unit: Rpx.unit

    implicitWidth: size
    implicitHeight: size
    activeFocusOnTab: true

    function open() {
        entries = controller.addMenuEntries(tabId)
        if (!menu.popup) {
            const made = Qt.createComponent("AddMenuPopup.qml")
            menu.popup = made.createObject(menu, { menu: menu })
        }
        menu.popup.open()
    }

    function choose(action) {
        menu.popup.close()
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

    HoverTip {
        target: menu
        text: menu.tooltip
        shown: menu.tooltip.length > 0 && hover.hovered
    }

    HoverHandler {
        id: hover
    }
}
