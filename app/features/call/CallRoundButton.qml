import QtQuick
import Vantorell.Ui

// A round call button: a circle with an icon and a label beneath; the whole column takes taps.
// Disabled, it is drawn dimmed and does nothing.
Item {
    id: button

    property real size: 56
    property color fill: Theme.callSwitchOff
    property string icon
    property color iconColor: Theme.callIcon
    property real iconSize: size * 0.46
    property string label
    property real labelSize: Theme.callLabelSize
    property real gap: 6
    // A width to wrap the label in (two lines at most), where the button sits in a slot beside
    // others; 0 lets the label take its own width.
    property real labelWidth: 0
    property bool active: true
    property bool showLabel: label.length > 0
    // Shown on hover when the label is not drawn.
    property string tooltip

    signal tapped

    implicitWidth: Math.max(size, !labelText.visible ? 0
        : button.labelWidth > 0 ? button.labelWidth : labelText.implicitWidth)
    implicitHeight: size + (labelText.visible ? gap + labelText.implicitHeight : 0)
    opacity: active ? 1 : 0.35

    Rectangle {
        id: circle

        objectName: "callButtonCircle"
        anchors.horizontalCenter: parent.horizontalCenter
        width: button.size
        height: button.size
        radius: width / 2
        color: button.fill

        KitIcon {
            anchors.centerIn: parent
            name: button.icon
            size: button.iconSize
            color: button.iconColor
        }
    }

    Text {
        id: labelText

        objectName: "callButtonLabel"
        width: button.labelWidth > 0 ? button.labelWidth : implicitWidth
        wrapMode: button.labelWidth > 0 ? Text.Wrap : Text.NoWrap
        maximumLineCount: 2
        elide: Text.ElideRight
        anchors.top: circle.bottom
        anchors.topMargin: button.gap
        anchors.horizontalCenter: parent.horizontalCenter
        visible: button.showLabel
        text: button.label
        color: Theme.callTextDim
        font.pixelSize: button.labelSize
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
    }

    MouseArea {
        id: area

        anchors.fill: parent
        enabled: button.active
        hoverEnabled: button.tooltip.length > 0
        cursorShape: Qt.PointingHandCursor
        onClicked: button.tapped()
    }
}
