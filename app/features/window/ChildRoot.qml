import QtQuick
import Vantorell.Router
import Vantorell.Shell
import Vantorell.Ui
import Vantorell.Window

// The root of a child window: its own router's pages (article, news and music pages in the
// desktop shell as wide as the window), dialogs and toasts above them.
Item {
    id: root

    required property DesktopChildRoot child

    TextScaleClamp {
        anchors.fill: parent
        maxFactor: 1.3

        DesktopShell {
            anchors.fill: parent
            maxWidth: root.child.maxWidth

            RouterView {
                objectName: "childRouterView"
                anchors.fill: parent
                router: AppRouter
            }
        }
    }

    DialogLayer {
        anchors.fill: parent
    }

    ZavixToastLayer {}
}
