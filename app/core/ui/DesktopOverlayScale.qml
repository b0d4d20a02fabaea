import QtQuick
import Vantorell.Ui

// With desktop features on and a layout wider than 500, the content measures `Rpx.unit`
// against a 500-wide layout (a phone-sized dialog on a wide window); otherwise it is shown
// unchanged. The content keeps its place; it sizes itself (the frame it sits in is as wide as
// the layout it measures against, never as the content, so the unit cannot feed back).
Item {
    id: scale

    readonly property real maxLayoutWidth: 500
    readonly property real layoutWidth: Rpx.scopeWidth
    readonly property bool narrowed: DesktopFlags.features && layoutWidth > maxLayoutWidth
    // The unit that the content sees.
    readonly property real unit: frame.Rpx.unit

    default property alias content: frame.data

    Item {
        id: frame

        width: scale.narrowed ? scale.maxLayoutWidth : scale.layoutWidth
        height: scale.height
        Rpx.scope: scale.narrowed
    }
}
