import QtQuick
import Vantorell.Shell

// The view another feature put into one host layer slot (HostLayers), over the layer's page.
// Nothing when the slot is empty; touches outside the view's own controls reach the page.
// A view whose controller says whether it is `shown` is built the first time it is, then
// kept: the home never shows a group call's banner or bar until a call comes.
Loader {
    id: layer

    required property string slot
    property var made: ({})
    readonly property QtObject controller: made.properties ? made.properties.controller : null
    readonly property bool wanted: made.url !== undefined
                                   && (controller === null || controller.shown !== false)

    function build() {
        if (layer.wanted && !layer.item)
            layer.setSource(layer.made.url, layer.made.properties)
    }

    onWantedChanged: build()
    Component.onCompleted: {
        layer.made = HostLayers.layer(layer.slot)
        build()
    }
}
