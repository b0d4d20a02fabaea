import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui

// A row with a switch: the caller passes the value in and gets the new one through
// `toggled`; a tap anywhere on the row toggles it as the switch does.
MineListItem {
    id: item

    property bool checked: false

    signal toggled(bool on)

    tappable: true
    onTapped: item.toggled(!item.checked)

    Switch {
        id: toggle

        objectName: "mineSwitch"
        checked: item.checked
        onToggled: item.toggled(toggle.checked)
    }

    // The stored value decides what shows.
    onCheckedChanged: toggle.checked = item.checked
}
