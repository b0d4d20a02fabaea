import QtQuick

// The group-call invitation banner over the mini bar and every page: the view registered for
// the "groupCallBanner" slot, above the layer's page.
Item {
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }

    HostLayer {
        objectName: "groupCallBannerLayer"
        anchors.fill: parent
        slot: "groupCallBanner"
    }
}
