import QtQuick

// The call settings' two platform rows: the keep-alive notification permission and the
// full-screen call notification. This platform keeps no call alive and never needs the
// full-screen right, so both rows are empty and take no space, whatever their adapters say.
Column {
    width: parent ? parent.width : 0
    height: 0
    visible: false

    Item {
        objectName: "callKeepAliveNotificationRow"
        width: 0
        height: 0
    }
    Item {
        objectName: "fullScreenIntentRow"
        width: 0
        height: 0
    }
}
