import QtQuick
import Vantorell.Ui

// One of the composer's icon buttons: a 60 × 70 tap target with a 46-unit icon and a hover
// highlight.
HoverHighlight {
    id: button

    required property real unit
    property string icon
    signal tapped()

    width: 60 * unit
    height: 70 * unit
    radius: Theme.rpxRadiusSmall * unit

    KitIcon {
        anchors.centerIn: parent
        size: 46 * button.unit
        lineWidth: 1.6
        name: button.icon
        color: Theme.textBody
    }
    TapHandler { onTapped: button.tapped() }
}
