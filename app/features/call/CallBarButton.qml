import QtQuick
import Vantorell.Ui

// A button of the desktop call bar in its slot: a switch (white when on, translucent when
// off) or a coloured action; compact in the small-window bar, with the label as tooltip.
Item {
    id: slotItem

    property real slot: 84
    property alias size: round.size
    property alias icon: round.icon
    property alias label: round.label
    property alias active: round.active
    property bool compact: false
    // A switch: its fill tells its state. Leave `fill` unset for a switch.
    property bool on: false
    property color fill: on ? Theme.callSwitchOn : Theme.callSwitchOff

    signal tapped

    width: slot
    height: round.implicitHeight

    CallRoundButton {
        id: round

        anchors.horizontalCenter: parent.horizontalCenter
        fill: slotItem.fill
        iconColor: slotItem.fill === Theme.callSwitchOn ? Theme.callSwitchOnIcon : Theme.callIcon
        iconSize: slotItem.compact ? 17 : 26
        showLabel: !slotItem.compact
        tooltip: slotItem.compact ? label : ""
        labelSize: Theme.callLabelSize
        labelWidth: slotItem.slot - 6
        gap: 6
        onTapped: slotItem.tapped()
    }
}
