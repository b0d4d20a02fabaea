import QtQuick
import Vantorell.Ui

// Marks the window that dialogs opened without an item of their own (from C++ controllers)
// appear over. Place one in the root of the main window.
Item {
    id: layer

    Component.onCompleted: Dialogs.attachOverlay(layer)
    Component.onDestruction: Dialogs.detachOverlay(layer)
}
