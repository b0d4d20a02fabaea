import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui

// The success mark of Dialogs.showSuccessCheck: fades in, holds, fades out over 1400 ms while
// the check springs in. It cannot be dismissed; Dialogs closes it when the time is up.
KitPopup {
    id: dialog

    required property string caption
    // Opacity and check-mark scale, driven by the animations below.
    property real fade: 0
    property real check: 0

    modal: true
    dim: false
    closePolicy: Popup.NoAutoClose
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0

    onOpened: {
        fadeSequence.restart()
        checkIn.restart()
    }

    SequentialAnimation {
        id: fadeSequence

        NumberAnimation { target: dialog; property: "fade"; from: 0; to: 1; duration: 210; easing.type: Easing.OutCubic }
        PauseAnimation { duration: 840 }
        NumberAnimation { target: dialog; property: "fade"; from: 1; to: 0; duration: 350; easing.type: Easing.InCubic }
    }

    NumberAnimation {
        id: checkIn

        target: dialog
        property: "check"
        from: 0
        to: 1
        duration: 420
        easing.type: Easing.OutBack
    }

    contentItem: Rectangle {
        objectName: "successCheck"
        implicitWidth: 150
        implicitHeight: stack.implicitHeight + 36
        color: Theme.toastBackground
        radius: Theme.radiusXLarge
        opacity: Math.max(0, Math.min(1, dialog.fade))

        Column {
            id: stack

            x: 20
            y: 18
            width: parent.width - 40
            spacing: 10

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 44
                height: 44
                radius: 22
                color: Theme.positive

                KitIcon {
                    anchors.centerIn: parent
                    name: "check"
                    size: 28
                    color: Theme.textInverse
                    lineWidth: 2.6
                    scale: dialog.check
                }
            }

            Text {
                width: parent.width
                text: dialog.caption
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.textInverse
                font.pixelSize: Theme.fontSizeBody
            }
        }
    }
}
