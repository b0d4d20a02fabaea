import QtQuick
import Vantorell.Ui

// The decorative background of the sign-in pages: pale green at the top fading to white by
// the middle, with two soft green glows over the top right corner and the upper left edge.
Item {
    id: backdrop

    readonly property real unit: Rpx.unit

    clip: true

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.positiveTint }
            GradientStop { position: 0.5; color: Theme.surface }
        }
    }

    AuthGlow {
        diameter: 560 * backdrop.unit
        x: backdrop.width - diameter * 0.62
        y: -diameter * 0.38
        glowOpacity: 0.22
    }

    AuthGlow {
        diameter: 440 * backdrop.unit
        x: -diameter * 0.45
        y: backdrop.height * 0.16
        glowOpacity: 0.14
    }
}
