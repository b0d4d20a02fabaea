import QtQuick

// A control's tooltip: the window's one shared tip (the kit's KitToolTip) shows `text` beside
// `target` once `shown` has held for 500 ms, and hides when it turns false. `placement` says
// on which side ("above", "below", "right"). Unlike the attached ToolTip, a control carrying
// one loads no controls style and owns no popup; nor does the shared tip.
QtObject {
    id: tip

    required property Item target
    property string text
    property bool shown: false
    property string placement: "above"

    onShownChanged: shown ? HoverTipHost.request(tip) : HoverTipHost.release(tip)
    onTextChanged: if (shown) HoverTipHost.retext(tip)
    Component.onCompleted: if (shown) HoverTipHost.request(tip)
    Component.onDestruction: if (shown) HoverTipHost.release(tip)
}
