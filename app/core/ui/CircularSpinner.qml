import QtQuick
import Vantorell.Ui

// An indeterminate circular progress indicator: an arc that grows and shrinks while the
// whole ring turns.
Item {
    id: root

    property color color: Theme.progress
    property real strokeWidth: 4
    property bool running: visible
    // A fixed arc that only turns: the turn runs on the render thread, so it stays smooth
    // while the GUI thread is busy (start-up), where a growing arc would freeze and jump.
    property bool steady: false

    // Arc ends in degrees, relative to a base that moves on every cycle.
    property real tail: 0
    property real head: 20
    property real base: 0

    // The arc is now 270..290: start the next cycle from the same place.
    function nextCycle() {
        root.base = (root.base + 270) % 360;
        root.tail = 0;
        root.head = 20;
    }

    implicitWidth: 48
    implicitHeight: 48

    ArcItem {
        objectName: "spinnerArc"
        anchors.fill: parent
        color: root.color
        strokeWidth: root.strokeWidth
        startAngle: root.steady ? 0 : root.base + root.tail
        sweepAngle: root.steady ? 100 : root.head - root.tail

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1568
            loops: Animation.Infinite
            running: root.running
        }
    }

    SequentialAnimation {
        loops: Animation.Infinite
        running: root.running && !root.steady

        NumberAnimation {
            target: root
            property: "head"
            from: 20
            to: 290
            duration: 666
            easing.type: Easing.InOutCubic
        }
        NumberAnimation {
            target: root
            property: "tail"
            from: 0
            to: 270
            duration: 666
            easing.type: Easing.InOutCubic
        }
        ScriptAction {
            script: root.nextCycle()
        }
    }
}
