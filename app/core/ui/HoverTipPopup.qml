import QtQuick
import QtQuick.Controls

// The shared tip itself: the same style's ToolTip the attached one makes, so it looks and sits
// the same (centred above its control).
ToolTip {
    objectName: "hoverTip"
}
