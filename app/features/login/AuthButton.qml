import QtQuick
import Vantorell.Ui

// The large primary button of the sign-in pages: full width, 104 units high, round ends.
// Busy: disabled in pale green with a white spinner.
Item {
    id: button

    property string label
    property color colour: Theme.positive
    property color textColour: Theme.textInverse
    property bool busy: false

    signal clicked()

    readonly property real unit: Rpx.unit

    width: parent ? parent.width : implicitWidth
    implicitWidth: text.implicitWidth + 80 * unit
    implicitHeight: 104 * unit
    enabled: !busy

    ElevationShadow {
        anchors.fill: surface
        visible: !button.busy
        radius: surface.radius
        elevation: 6
        color: button.colour
        strength: 0.35
    }

    Rectangle {
        id: surface

        objectName: "authButton"
        anchors.fill: parent
        radius: height / 2
        color: button.busy ? Theme.positiveTintStrong : (area.pressed ? Qt.darker(button.colour, 1.08) : button.colour)

        CircularSpinner {
            anchors.centerIn: parent
            visible: button.busy
            width: 40 * button.unit
            height: 40 * button.unit
            color: Theme.textInverse
            strokeWidth: 2
        }

        Text {
            id: text

            anchors.centerIn: parent
            visible: !button.busy
            text: button.label
            textFormat: Text.PlainText
            color: button.textColour
            font.pixelSize: Theme.rpxFontSizeLarge * button.unit
            font.weight: Font.DemiBold
            font.letterSpacing: 1
        }

        MouseArea {
            id: area

            anchors.fill: parent
            enabled: !button.busy
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (!button.busy)
                    button.clicked()
            }
        }
    }
}
