import QtQuick
import Vantorell.Ui
import Vantorell.Tunora

// The round cover of the player page: one turn in 24 seconds while the song plays; a pause
// stops it where it is and playing again resumes from that angle.
Item {
    id: spinning

    property string url
    property bool spinning: false
    property real unit: Rpx.unit

    ElevationShadow {
        anchors.fill: parent
        radius: width / 2
        elevation: 10
    }

    TunoraCover {
        id: disc

        anchors.fill: parent
        url: spinning.url
        circle: true
        unit: spinning.unit

        RotationAnimator on rotation {
            from: disc.rotation
            to: disc.rotation + 360
            duration: 24000
            loops: Animation.Infinite
            running: spinning.spinning
        }
    }
}
