import QtQuick

// Group-call invitations from pushes: the push host runs in C++ from start-up (it has nothing
// to show), so this layer shows its page unchanged.
Item {
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }
}
