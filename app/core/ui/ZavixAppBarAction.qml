import QtQuick
import Vantorell.Ui

// A green pill for the right end of a title bar, with 24 units of space to its right.
// Tappable only with a callback and while not busy; grey otherwise.
Item {
    id: root

    property string label
    // Called on tap; a JavaScript function without arguments.
    property var callback: null
    property bool busy: false

    readonly property real unit: Rpx.unit
    readonly property bool tappable: typeof callback === "function" && !busy

    implicitWidth: pill.width + 24 * unit
    implicitHeight: pill.height

    Rectangle {
        id: pill

        objectName: "appBarActionPill"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(112 * root.unit, (root.busy ? spinner.width : text.implicitWidth) + 52 * root.unit)
        height: 64 * root.unit
        radius: Theme.rpxRadiusSmall * root.unit
        color: root.tappable ? Theme.positive : Theme.textSecondary

        CircularSpinner {
            id: spinner

            anchors.centerIn: parent
            visible: root.busy
            width: 30 * root.unit
            height: 30 * root.unit
            color: Theme.textInverse
            strokeWidth: 2
        }

        Text {
            id: text

            anchors.centerIn: parent
            visible: !root.busy
            text: root.label
            textFormat: Text.PlainText
            color: Theme.textInverse
            font.pixelSize: Theme.rpxFontSizeBody * root.unit
        }

        MouseArea {
            anchors.fill: parent
            enabled: root.tappable
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (root.tappable)
                    root.callback.call(root)
            }
        }
    }
}
