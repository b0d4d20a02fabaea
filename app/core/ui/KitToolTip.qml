import QtQuick
import Vantorell.Ui

// The kit's one tooltip: a dark rounded tip in the caption size, beside its control `target`
// on the side `placement` names ("above", "below" or "right"). Above flips below when the
// window's top edge would cut it, so a tip never covers its own control. Drawn over the
// window's content and kept 4 px inside its edges, as a popup is; a plain item rather than the
// controls' tooltip, so the first tip shown loads neither the controls' style nor templates.
Item {
    id: tip

    property Item target: null
    property string placement: "above"
    property string text

    readonly property real margins: 4
    readonly property real leftPadding: 8
    readonly property real rightPadding: 8
    readonly property real topPadding: 5
    readonly property real bottomPadding: 5
    property bool opened: false

    readonly property Item topLayer: target && target.Window.window
                                     ? target.Window.window.contentItem : null
    // The control's place on the window's content, taken as the tip opens.
    property point targetAt: Qt.point(0, 0)
    readonly property real parentTop: targetAt.y
    readonly property bool flipped: placement === "above"
                                    && parentTop - implicitHeight - Theme.tooltipGap < 0

    function open() {
        if (tip.target && tip.topLayer)
            tip.targetAt = tip.target.mapToItem(tip.topLayer, 0, 0)
        tip.opened = true
    }

    function close() {
        tip.opened = false
    }

    parent: topLayer
    z: 1e6
    visible: opacity > 0
    opacity: opened ? 1 : 0
    objectName: "kitToolTip"
    implicitWidth: label.implicitWidth + leftPadding + rightPadding
    implicitHeight: label.implicitHeight + topPadding + bottomPadding
    width: topLayer ? Math.min(implicitWidth, topLayer.width - 2 * margins) : implicitWidth
    height: implicitHeight

    // Where the controls' tooltip stood beside its control, then inside the window's margins.
    readonly property real wantedX: !target ? 0
        : placement === "right" ? target.width + Theme.tooltipGap
        : Math.round((target.width - width) / 2)
    readonly property real wantedY: !target ? 0
        : placement === "right" ? Math.round((target.height - height) / 2)
        : placement === "below" || flipped ? target.height + Theme.tooltipGap
        : -height - Theme.tooltipGap
    x: !topLayer ? 0
       : Math.max(margins, Math.min(targetAt.x + wantedX, topLayer.width - width - margins))
    y: !topLayer ? 0
       : Math.max(margins, Math.min(targetAt.y + wantedY, topLayer.height - height - margins))

    // Fades in and out as the controls' tooltip did.
    Behavior on opacity {
        NumberAnimation { duration: 90 }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.tooltipBackground
        radius: Theme.tooltipRadius
    }

    Text {
        id: label

        x: tip.leftPadding
        y: tip.topPadding
        width: tip.width - tip.leftPadding - tip.rightPadding
        text: tip.text
        font.pixelSize: Theme.tooltipTextSize
        color: Theme.tooltipText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }
}
