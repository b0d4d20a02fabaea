import QtQuick

// The layer of incoming-call pushes around the pages. It shows its page unchanged: the engine's
// CallPushHost hands tapped call notifications to the call path.
Item {
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }
}
