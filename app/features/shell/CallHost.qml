import QtQuick

// The layer of the running one-to-one call around the pages. It shows its page unchanged: the
// engine's CallPageHost follows the call and opens its window or page. A call that runs in the
// call window keeps its pill (the "callMiniBar" slot) over the pages.
Item {
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }

    HostLayer {
        objectName: "callMiniBarLayer"
        anchors.fill: parent
        slot: "callMiniBar"
    }
}
