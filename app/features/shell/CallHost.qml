import QtQuick

// The layer of the running one-to-one call around the pages. It shows its page unchanged: the
// engine's CallPageHost follows the call and opens its window or page.
Item {
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }
}
