import QtQuick
import Vantorell.Shell
import Vantorell.Ui

// The root of the main window: every routed page inside the host layers (RootApp). The
// router shows the splash page until the session is ready, then the sign-in page or the
// home shell. Dialogs and toasts stand above everything.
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
