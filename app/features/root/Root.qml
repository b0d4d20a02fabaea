import QtQuick
import Vantorell.Shell
import Vantorell.Ui

// The root of the main window: every routed page inside the desktop shell. The router shows
// the splash page until the session is ready, then the sign-in page or the home shell.
// The host layers that stay above any page (notifications, call and group-call overlays)
// go between the shell and the pages as their features land.
Item {
    id: root

    RootApp {
        objectName: "rootApp"
        anchors.fill: parent
    }

    // Dialogs opened from C++ controllers appear over this window.
    DialogLayer {
        anchors.fill: parent
    }

    // Toasts stand above every page.
    ZavixToastLayer {}
}
