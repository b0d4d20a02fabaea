import QtQuick
import Vantorell.Ui

// The sheet of a wide desktop window: a rounded surface 500 wide and at most 90% of the
// window high, in the sheet's background colour; its content measures `Rpx.unit` against a
// 500-wide layout. The content starts and ends a corner's radius inside the surface, so its
// own square rows never cover the round corners.
Item {
    id: surface

    property real windowHeight: 0
    readonly property real maxHeight: windowHeight * 0.9
    property color color: Theme.surface
    readonly property real radius: 10

    // The content goes in here (created with the frame as its parent).
    readonly property alias frame: frame
    property real contentImplicitHeight: 0

    implicitWidth: 500
    implicitHeight: Math.min(contentImplicitHeight + 2 * radius, maxHeight)

    ElevationShadow {
        anchors.fill: parent
        radius: surface.radius
        elevation: 18
        strength: 0.22
    }

    Rectangle {
        objectName: "desktopSheetWindow"
        anchors.fill: parent
        radius: surface.radius
        color: surface.color
        antialiasing: true
    }

    Item {
        id: frame

        objectName: "desktopSheetFrame"
        y: surface.radius
        width: 500
        height: surface.height - 2 * surface.radius
        clip: true
        Rpx.scope: true
    }
}
