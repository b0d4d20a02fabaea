import QtQuick
import QtQuick.Controls.Basic

// The base of the kit's dialogs, sheets and menus: `done(value)` closes the popup with a
// result, and `finished(result)` tells what it closed with once it is closed (undefined
// when it was dismissed by the barrier or Escape).
Popup {
    id: popup

    property var result

    signal finished(var result)

    function done(value) {
        result = value
        close()
    }

    // Takes key focus so that Escape (back) reaches it.
    focus: true
    padding: 0
    background: null
    onClosed: finished(result)
}
