import QtQuick
import Vantorell.Ui

// The few line icons of the people pages that the kit does not draw: "video", "more",
// "warning", drawn on a 24-unit grid.
Item {
    id: glyph

    property string name
    property color color: Theme.text
    property real size: 24

    readonly property var paths: ({
        video: "M3 6.5 L15 6.5 L15 17.5 L3 17.5 Z M15 10.5 L21 7 L21 17 L15 13.5",
        warning: "M12 3 L22 20 L2 20 Z M12 9 L12 14 M12 16.5 L12 17.5"
    })

    implicitWidth: size
    implicitHeight: size

    onNameChanged: canvas.requestPaint()
    onColorChanged: canvas.requestPaint()

    Canvas {
        id: canvas

        anchors.fill: parent
        onWidthChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const s = width / 24
            ctx.scale(s, s)
            ctx.strokeStyle = glyph.color
            ctx.fillStyle = glyph.color
            ctx.lineWidth = 2
            ctx.lineCap = "round"
            ctx.lineJoin = "round"
            if (glyph.name === "more") {
                for (const x of [5, 12, 19]) {
                    ctx.beginPath()
                    ctx.arc(x, 12, 1.8, 0, 2 * Math.PI)
                    ctx.fill()
                }
                return
            }
            const path = glyph.paths[glyph.name]
            if (!path)
                return
            ctx.path = path
            ctx.stroke()
        }
    }
}
