import QtQuick
import Vantorell.Ui

// The head of a list pulled down to sync: a spinner while the page refreshes. The list makes
// it outside the page's context (Qt 6.4 builds no bound header there), so the page binds
// `refreshing` onto the made item.
Item {
    id: head

    property bool refreshing: false
    property color color: Theme.progress

    width: ListView.view ? ListView.view.width : 0
    height: head.refreshing ? 48 : 0
    visible: height > 0

    CircularSpinner {
        anchors.centerIn: parent
        width: 24
        height: 24
        color: head.color
        strokeWidth: 2.5
        running: parent.visible
    }
}
