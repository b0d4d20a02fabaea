import QtQuick
import Vantorell.Ui

// The sheet of a wide desktop window: a white rounded surface 500 wide and at most 90% of the
// window high; its content measures `Rpx.unit` against a 500-wide layout.
Item {
    id: surface

    property real windowHeight: 0
    readonly property real maxHeight: windowHeight * 0.9

    // The content goes in here (created with the frame as its parent).
    readonly property alias frame: frame
    property real contentImplicitHeight: 0

    implicitWidth: 500
    implicitHeight: Math.min(contentImplicitHeight, maxHeight)

    ElevationShadow {
        anchors.fill: parent
        radius: 10
        elevation: 18
        strength: 0.22
    }

    Rectangle {
        objectName: "desktopSheetWindow"
        anchors.fill: parent
        radius: 10
        color: Theme.surface
        antialiasing: true
    }

    Item {
        id: frame

        width: 500
        height: surface.height
        clip: true
        Rpx.scope: true
    }
}
