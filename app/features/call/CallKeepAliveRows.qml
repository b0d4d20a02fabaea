import QtQuick

// The call settings' notification-permission and full-screen call rows: this platform keeps
// no call alive and never needs the full-screen right, so both take no space.
Item {
    implicitWidth: 0
    implicitHeight: 0
    visible: false
}
