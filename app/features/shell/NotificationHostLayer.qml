import QtQuick

// The notification layer around every page: the window's foreground state and notification clicks are followed in C++ (NotificationHost); the page shows unchanged.
Item {
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }
}
