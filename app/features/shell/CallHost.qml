import QtQuick

// The overlay of a running one-to-one call. The call work fills this layer; until then it shows its page unchanged.
Item {
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }
}
