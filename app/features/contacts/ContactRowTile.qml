import QtQuick
import Vantorell.Ui
import Vantorell.Contacts

// The coloured tile of an entry row (new friends, groups, notices).
Rectangle {
    id: tile

    required property ContactRowFrame row

    width: 80 * row.unit
    height: width
    radius: Theme.rpxRadiusMedium * row.unit
    color: row.tileColor

    KitIcon {
        anchors.centerIn: parent
        name: tile.row.icon
        size: parent.width * 0.6
        color: Theme.textInverse
    }
}
