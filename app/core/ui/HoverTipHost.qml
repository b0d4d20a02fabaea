pragma Singleton

import QtQuick

// The one tooltip every HoverTip shares, made the first time a pointer has rested on a control
// and reused after.
QtObject {
    id: host

    // The tip waiting out its delay or shown now.
    property HoverTip current: null
    property var popup: null
    readonly property Timer delay: Timer {
        interval: 500
        onTriggered: host.show()
    }

    function request(tip: HoverTip) {
        host.current = tip
        // Moving straight from one control to the next keeps the tip up, as ToolTip does.
        if (host.popup && host.popup.visible) {
            host.show()
        } else {
            host.delay.restart()
        }
    }

    function release(tip: HoverTip) {
        if (host.current !== tip) {
            return
        }
        host.current = null
        host.delay.stop()
        if (host.popup) {
            host.popup.close()
        }
    }

    function retext(tip: HoverTip) {
        if (host.current === tip && host.popup) {
            host.popup.text = tip.text
        }
    }

    function show() {
        if (!host.current) {
            return
        }
        if (!host.popup) {
            // Made on the window's content, where it draws: a tip made under this plain object
            // would be a visual item outside any scene.
            const target = host.current.target
            const layer = target && target.Window.window ? target.Window.window.contentItem : null
            host.popup = Qt.createComponent("HoverTipPopup.qml").createObject(layer)
        }
        host.popup.target = host.current.target
        host.popup.placement = host.current.placement
        host.popup.text = host.current.text
        host.popup.open()
    }
}
