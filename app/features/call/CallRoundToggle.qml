import QtQuick
import Vantorell.Ui

// A call switch of the compact layout: white with a dark icon when on, translucent with a
// white icon when off; 144 layout units with the icon at 52%.
CallRoundButton {
    id: toggle

    property bool on: true
    property real unit: Rpx.unit

    size: 144 * unit
    iconSize: size * 0.52
    labelSize: Theme.rpxFontSizeSmall * unit
    gap: 10 * unit
    fill: on ? Theme.callSwitchOn : Theme.callSwitchOff
    iconColor: on ? Theme.callSwitchOnIcon : Theme.callIcon
}
