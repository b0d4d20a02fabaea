import QtQuick
import Vantorell.Shell

// The view another feature put into one host layer slot (HostLayers), over the layer's page.
// Nothing when the slot is empty; touches outside the view's own controls reach the page.
Loader {
    id: layer

    required property string slot

    Component.onCompleted: {
        const made = HostLayers.layer(layer.slot)
        if (made.url)
            layer.setSource(made.url, made.properties)
    }
}
