import QtQuick

// Line icons drawn on a 24-unit grid in one colour: "check", "back", "chevronDown", "eye",
// "eyeOff", "language", "person", "lock", "phone", "mail", "shield", "close".
Item {
    id: icon

    property string name
    property color color: "#1A1A1A"
    property real size: 24
    // Stroke width in grid units.
    property real lineWidth: 2

    readonly property var paths: ({
        check: "M5 12.5 L10 17.5 L19 7",
        back: "M20 12 L4.5 12 M11 5 L4 12 L11 19",
        chevronDown: "M6 9 L12 15 L18 9",
        eye: "M2 12 Q12 2 22 12 Q12 22 2 12 Z M15 12 A3 3 0 1 1 9 12 A3 3 0 1 1 15 12",
        eyeOff: "M2 12 Q12 2 22 12 Q12 22 2 12 Z M15 12 A3 3 0 1 1 9 12 A3 3 0 1 1 15 12 M4 4 L20 20",
        language: "M21 12 A9 9 0 1 1 3 12 A9 9 0 1 1 21 12 M3 12 L21 12 M12 3 Q6.5 12 12 21 M12 3 Q17.5 12 12 21",
        person: "M16 8 A4 4 0 1 1 8 8 A4 4 0 1 1 16 8 M4 21 Q4 14 12 14 Q20 14 20 21",
        lock: "M5 11 L19 11 L19 21 L5 21 Z M8 11 L8 7.5 A4 4 0 0 1 16 7.5 L16 11",
        phone: "M7 2.5 L17 2.5 L17 21.5 L7 21.5 Z M11 18.5 L13 18.5",
        mail: "M3 5.5 L21 5.5 L21 18.5 L3 18.5 Z M3.5 6 L12 13 L20.5 6",
        shield: "M12 2.5 L20 5.5 L20 11 Q20 18 12 21.5 Q4 18 4 11 L4 5.5 Z M8.5 12 L11 14.5 L15.5 9.5",
        close: "M6 6 L18 18 M18 6 L6 18"
    })

    implicitWidth: size
    implicitHeight: size

    onNameChanged: canvas.requestPaint()
    onColorChanged: canvas.requestPaint()
    onLineWidthChanged: canvas.requestPaint()

    Canvas {
        id: canvas

        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const path = icon.paths[icon.name]
            if (!path || width <= 0 || height <= 0)
                return
            ctx.scale(width / 24, height / 24)
            ctx.strokeStyle = icon.color
            ctx.lineWidth = icon.lineWidth
            ctx.lineCap = "round"
            ctx.lineJoin = "round"
            ctx.path = path
            ctx.stroke()
        }
    }
}
