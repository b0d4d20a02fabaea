import QtQuick
import QtQuick.Controls
import Vantorell.Ui

// The toast's action button. The toast layer loads it only for a toast with an action, so
// the style of the controls loads with the first such toast, not with the first screen.
Button {
    flat: true
    text: ToastController.actionLabel
    font.pixelSize: Theme.fontSizeBody
    font.weight: Font.DemiBold
    implicitHeight: 32
    leftPadding: 8
    rightPadding: 8
    palette.buttonText: Theme.textInverse
    onClicked: ToastController.triggerAction()
}
