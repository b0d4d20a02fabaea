import QtQuick

// Keeps the system's text scale at most `maxFactor`. Desktop systems scale the whole window,
// not text alone, so there is nothing to clamp here; the layer stays the outermost one.
Item {
    property real maxFactor: 1.3
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }
}
