import QtQuick
import Vantorell.Ui

// The toast layer: fills its parent above the routed pages and centres at most one toast.
// Taps outside the box go through to the page below.
Item {
    id: layer

    anchors.fill: parent
    z: 10000

    Component.onCompleted: ToastController.attachOverlay(layer)
    Component.onDestruction: ToastController.detachOverlay(layer)

    Rectangle {
        id: box

        readonly property real hpad: ToastController.showAction ? 22 : 18
        readonly property real maxContent: Math.max(0, layer.width * 0.6 - 2 * hpad)

        objectName: "zavixToast"
        visible: ToastController.shown
        anchors.centerIn: parent
        width: content.width + 2 * hpad
        height: content.height + 32
        color: Theme.toastBackground
        radius: Theme.radiusMedium
        opacity: 0
        scale: 0.92

        Column {
            id: content

            anchors.centerIn: parent
            spacing: 4
            width: Math.min(Math.max(label.implicitWidth, action.active ? action.implicitWidth : 0),
                            box.maxContent)

            Text {
                id: label

                width: parent.width
                text: ToastController.text
                textFormat: Text.PlainText
                color: Theme.textInverse
                font.pixelSize: Theme.fontSizeSubhead
                font.weight: Font.Normal
                lineHeight: 1.35
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }

            // By address, not as a component: a bound component would load the controls'
            // style with this layer at start.
            Loader {
                id: action

                objectName: "zavixToastAction"
                anchors.horizontalCenter: parent.horizontalCenter
                active: ToastController.showAction
                visible: active
                source: "ZavixToastAction.qml"
            }
        }

        ParallelAnimation {
            id: enter

            NumberAnimation { target: box; property: "opacity"; from: 0; to: 1; duration: 140 }
            NumberAnimation {
                target: box; property: "scale"; from: 0.92; to: 1; duration: 140
                easing.type: Easing.OutCubic
            }
        }

        SequentialAnimation {
            id: leave

            property int serial: 0

            ParallelAnimation {
                NumberAnimation { target: box; property: "opacity"; to: 0; duration: 140 }
                NumberAnimation {
                    target: box; property: "scale"; to: 0.92; duration: 140
                    easing.type: Easing.OutCubic
                }
            }
            ScriptAction { script: ToastController.fadeFinished(leave.serial) }
        }

        // Property copies so that each change of the controller gets its own handler.
        readonly property int serial: ToastController.serial
        readonly property bool fading: ToastController.fading

        onSerialChanged: {
            leave.stop()
            enter.restart()
        }
        onFadingChanged: {
            if (fading) {
                enter.stop()
                leave.serial = serial
                leave.restart()
            }
        }
    }
}
