import QtQuick

// Makes its one item the first time `shown` is true, then keeps it (the item hides itself):
// a part most pages never show costs nothing at their opening, and one that has shown does
// not pop in again.
Repeater {
    id: latch

    property bool shown: false
    property bool made: false

    onShownChanged: if (shown) made = true
    Component.onCompleted: if (shown) made = true
    model: made ? 1 : 0
}
