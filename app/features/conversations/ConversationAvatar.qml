import QtQuick
import Vantorell.Ui

// A row's picture in its 86-unit slot: the picture (or the grey person placeholder while
// there is none, it loads or it failed) at the top left, and the green online dot over the
// slot's bottom-right corner.
Item {
    id: avatar

    property string source
    property bool round: false
    property bool online: false
    property real unit: 1

    readonly property real side: 80 * unit
    readonly property real corner: round ? side / 2 : 10 * unit

    implicitWidth: 86 * unit
    implicitHeight: 86 * unit

    Rectangle {
        width: avatar.side
        height: avatar.side
        radius: avatar.corner
        color: "#E5E5E5"
        visible: !picture.ready

        Image {
            anchors.centerIn: parent
            width: parent.width * 0.6
            height: width
            sourceSize.width: width
            sourceSize.height: height
            source: "assets/person.svg"
        }
    }

    RoundedImage {
        id: picture

        width: avatar.side
        height: avatar.side
        source: avatar.source
        radius: avatar.corner
        visible: ready
    }

    Rectangle {
        objectName: "onlineDot"
        visible: avatar.online
        x: avatar.width - width
        y: avatar.height - height
        width: 20 * avatar.unit
        height: width
        radius: width / 2
        color: "#07C160"
        border.color: "#FFFFFF"
        border.width: 1.5
    }
}
