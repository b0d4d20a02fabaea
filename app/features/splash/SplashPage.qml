import QtQuick
import Vantorell.Ui

// Shown until the session is ready: the logo and a spinner, centred on white.
Rectangle {
    id: page

    color: Theme.surface

    // How long the ring stays still before it turns. Most starts leave the splash sooner, so
    // no frame is drawn for the ring while the next screen is made: each would keep the render
    // thread busy (without vertical sync, back to back) just when that screen wants it.
    readonly property int turnAfter: 500

    Timer {
        id: turnDelay

        interval: page.turnAfter
        running: true
    }

    Column {
        anchors.centerIn: parent
        // Drawn once the layout unit is known, so the logo and spinner never jump in size.
        visible: Rpx.unit > 0
        spacing: 40 * Rpx.unit

        RoundedImage {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 180 * Rpx.unit
            height: 180 * Rpx.unit
            radius: 18 * Rpx.unit
            // The 288-pixel copy covers every window's splash at scale 1 (180 units of at most
            // 1200 / 750 pixels) at a third of the 512-pixel one's decoding.
            source: width * Screen.devicePixelRatio <= 288 ? "qrc:/assets/images/logo-288.png"
                                                           : "qrc:/assets/images/logo.png"
        }

        CircularSpinner {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48 * Rpx.unit
            height: 48 * Rpx.unit
            color: Theme.splashRing
            strokeWidth: 2
            // Start-up work holds the GUI thread while the splash shows.
            steady: true
            running: visible && !turnDelay.running
        }
    }
}
