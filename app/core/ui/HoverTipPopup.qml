import QtQuick
import Vantorell.Ui

// The shared tip itself: the kit's themed tooltip, moved to whichever control asks.
KitToolTip {
    objectName: "hoverTip"
}
