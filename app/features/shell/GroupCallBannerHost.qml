import QtQuick

// The banner of a running group call. The group-call work fills this layer; until then it shows its page unchanged.
Item {
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }
}
