import QtQuick
import Vantorell.Ui
import Vantorell.Contacts

// The online dot over the corner of a friend's picture.
Rectangle {
    required property ContactRowFrame row

    objectName: "onlineDot"
    width: 20 * row.unit
    height: width
    radius: width / 2
    color: Theme.positive
    border.width: 1.5
    border.color: Theme.surface
}
