pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui

// The recording's input levels as bars, the oldest at the left.
Item {
    id: meter

    required property var levels
    property real barWidth: 3
    property real baseHeight: 4
    property real span: 30
    property color barColor: Theme.positive
    property bool roundEnds: false

    Repeater {
        model: meter.levels.length

        Rectangle {
            required property int index

            readonly property real slot: meter.width / Math.max(1, meter.levels.length)

            x: slot * index + (slot - width) / 2
            width: meter.barWidth
            height: Math.min(meter.height, Math.max(meter.baseHeight,
                                                    meter.baseHeight + meter.span * meter.levels[index]))
            y: (meter.height - height) / 2
            radius: meter.roundEnds ? width / 2 : 0
            color: meter.barColor
        }
    }
}
