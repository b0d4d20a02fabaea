pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// The presence dot on someone else's avatar.
Rectangle {
    id: part

    required property MessageBubble row

    objectName: "presenceDot"
    width: 20 * part.row.unit
    height: width
    radius: width / 2
    color: Theme.secondary
    border.color: Theme.surface
    border.width: 1.5
}
