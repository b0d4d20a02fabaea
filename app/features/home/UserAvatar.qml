import QtQuick
import Vantorell.Ui

// The signed-in user's picture (round when the user chose round avatars), a person sign while
// there is none or it has not loaded.
Item {
    id: avatar

    property string source
    property bool round: false
    property real size: 40

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: avatar.round ? width / 2 : Theme.radiusMedium
        color: Theme.border
        visible: !picture.ready

        KitIcon {
            anchors.centerIn: parent
            name: "person"
            size: parent.width * 0.6
            color: Theme.textInverse
        }
    }

    RoundedImage {
        id: picture

        anchors.fill: parent
        source: avatar.source
        radius: avatar.round ? width / 2 : Theme.radiusMedium
        visible: ready
    }
}
