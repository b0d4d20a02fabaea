pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Contacts

// The letter bar beside the contact list: "↑" and the section letters, packed and centred
// in the bar's room; a tap or a drag over it jumps to the letter under the finger.
Item {
    id: bar

    property alias letters: tracker.letters
    readonly property IndexBarTracker tracker: tracker
    signal jump(string letter)
    signal toTop()

    implicitWidth: 44 * Rpx.unit
    // One slot's height: the letters stand packed, centred in the room the bar is given.
    readonly property real slotHeight: 36 * Rpx.unit
    readonly property real fontSize: Theme.typeSize(Theme.rpxFontSizeCaption, Rpx.unit, DesktopFlags.features)

    IndexBarTracker {
        id: tracker

        onJump: letter => bar.jump(letter)
        onToTop: bar.toTop()
    }

    Column {
        id: cells

        width: parent.width
        height: Math.min(parent.height - 20 * Rpx.unit, bar.slotHeight * tracker.cells.length)
        y: (parent.height - height) / 2

        // One text per letter, centred in its slot; the unit is read once for all of them.
        Repeater {
            model: tracker.cells

            Text {
                required property string modelData

                width: cells.width
                height: cells.height / Math.max(1, tracker.cells.length)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: modelData
                textFormat: Text.PlainText
                font.pixelSize: bar.fontSize
                lineHeight: 1.0
                color: Theme.textStrong
            }
        }
    }

    MouseArea {
        objectName: "indexBarArea"
        anchors.fill: cells
        preventStealing: true
        onPressed: mouse => tracker.press(mouse.y, height)
        onPositionChanged: mouse => {
            if (pressed)
                tracker.move(mouse.y, height)
        }
        onReleased: tracker.release()
        onCanceled: tracker.release()
    }
}
