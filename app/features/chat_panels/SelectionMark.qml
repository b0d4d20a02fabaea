import QtQuick
import Vantorell.Ui

// A round selection mark: a filled blue check when selected, an empty grey ring otherwise.
Rectangle {
    id: mark

    property bool selected: false
    property real size: 22

    width: size
    height: size
    radius: size / 2
    color: selected ? Theme.primary : Theme.surface
    border.color: selected ? Theme.primary : Theme.controlBorder
    border.width: selected ? 0 : 1.5

    KitIcon {
        anchors.centerIn: parent
        visible: mark.selected
        name: "check"
        size: mark.size * 0.7
        color: Theme.textInverse
        lineWidth: 2.6
    }
}
