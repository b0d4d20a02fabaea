import QtQuick

// The mini bar of a group call whose page is closed, over every page: the view registered
// for the "groupCallMiniBar" slot, above the layer's page.
Item {
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }

    HostLayer {
        objectName: "groupCallMiniBarLayer"
        anchors.fill: parent
        slot: "groupCallMiniBar"
    }
}
