import QtQuick
import QtQuick.Shapes
import Vantorell.Ui

// A soft round glow: a radial gradient from `colour` at `glowOpacity` to transparent.
Shape {
    id: glow

    property real diameter: 400
    property color colour: Theme.positive
    property real glowOpacity: 0.25

    width: diameter
    height: diameter

    ShapePath {
        strokeWidth: -1
        fillGradient: RadialGradient {
            centerX: glow.diameter / 2
            centerY: glow.diameter / 2
            centerRadius: glow.diameter / 2
            focalX: centerX
            focalY: centerY
            GradientStop { position: 0; color: Qt.rgba(glow.colour.r, glow.colour.g, glow.colour.b, glow.glowOpacity) }
            GradientStop { position: 1; color: Qt.rgba(glow.colour.r, glow.colour.g, glow.colour.b, 0) }
        }
        startX: 0
        startY: glow.diameter / 2
        PathArc { x: glow.diameter; y: glow.diameter / 2; radiusX: glow.diameter / 2; radiusY: glow.diameter / 2 }
        PathArc { x: 0; y: glow.diameter / 2; radiusX: glow.diameter / 2; radiusY: glow.diameter / 2 }
    }
}
