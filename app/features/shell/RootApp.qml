import QtQuick
import Vantorell.Router
import Vantorell.Ui

// The routed part of the main window: the app router's pages inside the desktop shell.
DesktopShell {
    id: app

    readonly property alias routerView: routerView

    RouterView {
        id: routerView
        anchors.fill: parent
        router: AppRouter
    }
}
