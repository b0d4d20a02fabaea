import QtQuick

// Shown until the session is ready.
Rectangle {
    color: "white"
}
