import QtQuick
import Vantorell.Splash

// The root of the main window. Routing, guards and the host layers grow here.
Item {
    id: root

    SplashPage {
        anchors.fill: parent
    }
}
