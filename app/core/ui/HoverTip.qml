import QtQuick

// A control's tooltip: the window's one shared tip shows `text` over `target` once `shown` has
// held for 500 ms, and hides when it turns false. Unlike the attached ToolTip, a control
// carrying one loads no controls style and owns no popup.
QtObject {
    id: tip

    required property Item target
    property string text
    property bool shown: false

    onShownChanged: shown ? HoverTipHost.request(tip) : HoverTipHost.release(tip)
    onTextChanged: if (shown) HoverTipHost.retext(tip)
    Component.onCompleted: if (shown) HoverTipHost.request(tip)
    Component.onDestruction: if (shown) HoverTipHost.release(tip)
}
