import QtQuick
import Vantorell.Ui

// A person's or group's picture (round or with rounded corners), a person sign while there is
// none or it has not loaded.
Item {
    id: avatar

    property string source
    property bool round: true
    property real size: 40
    property real corner: 6

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: avatar.round ? width / 2 : avatar.corner
        color: "#D8D8D8"
        visible: !picture.ready

        KitIcon {
            anchors.centerIn: parent
            name: "person"
            size: parent.width * 0.6
            color: "#FFFFFF"
        }
    }

    RoundedImage {
        id: picture

        anchors.fill: parent
        source: avatar.source
        radius: avatar.round ? width / 2 : avatar.corner
        visible: ready
    }
}
