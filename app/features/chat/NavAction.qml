import QtQuick
import Vantorell.Ui

// One desktop action of the chat header: a dark grey glyph with a tooltip after 500 ms.
Item {
    id: action

    required property string glyph
    required property string tip
    required property real unit

    signal clicked()

    width: 40 * unit + 24
    height: parent ? parent.height : 40

    // A click hides the tip until the pointer leaves: what the click opened (a menu, the
    // information panel) stays uncovered.
    property bool tipDismissed: false

    HoverHandler {
        id: hover

        onHoveredChanged: if (!hovered) action.tipDismissed = false
    }
    TapHandler {
        onTapped: {
            action.tipDismissed = true
            action.clicked()
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: 40 * action.unit + 16
        height: width
        radius: Theme.radiusMedium
        color: hover.hovered ? Theme.hoverOverlay : "transparent"
    }

    Canvas {
        id: canvas

        anchors.centerIn: parent
        width: Math.max(18, 40 * action.unit)
        height: width
        onWidthChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.scale(width / 24, height / 24)
            ctx.strokeStyle = Theme.icon
            ctx.fillStyle = Theme.icon
            ctx.lineWidth = 1.8
            ctx.lineCap = "round"
            ctx.lineJoin = "round"
            ctx.beginPath()
            if (action.glyph === "search") {
                ctx.arc(10.5, 10.5, 6.5, 0, Math.PI * 2)
                ctx.moveTo(15.5, 15.5)
                ctx.lineTo(21, 21)
                ctx.stroke()
            } else if (action.glyph === "video") {
                ctx.rect(2.5, 6.5, 13, 11)
                ctx.moveTo(15.5, 10.5)
                ctx.lineTo(21.5, 7)
                ctx.lineTo(21.5, 17)
                ctx.lineTo(15.5, 13.5)
                ctx.stroke()
            } else {
                for (let i = 0; i < 3; ++i) {
                    ctx.beginPath()
                    ctx.arc(5 + i * 7, 12, 1.8, 0, Math.PI * 2)
                    ctx.fill()
                }
            }
        }
    }

    HoverTip {
        target: action
        text: action.tip
        shown: hover.hovered && !action.tipDismissed
    }
}
