import QtQuick

// Makes its one item the first time `shown` is true, then keeps it (the item hides itself):
// a part most pages never show costs nothing at their opening, and one that has shown does
// not pop in again.
Repeater {
    id: latch

    property bool shown: false
    // Set once `shown` has been true; while it still is, `shown` alone makes the item, so no
    // completion handler is needed for a part shown from the start.
    property bool made: false

    onShownChanged: if (shown) made = true
    model: made || shown ? 1 : 0
}
