import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui

// The kit's one tooltip: a dark rounded tip in the caption size, beside its control on the
// side `placement` names ("above", "below" or "right"). Above flips below when the window's
// top edge would cut it, so a tip never covers its own control.
ToolTip {
    id: tip

    property string placement: "above"

    readonly property real parentTop: parent ? parent.mapToItem(null, 0, 0).y : 0
    readonly property bool flipped: placement === "above"
                                    && parentTop - implicitHeight - Theme.tooltipGap < 0

    objectName: "kitToolTip"
    font.pixelSize: Theme.tooltipTextSize
    topPadding: 5
    bottomPadding: 5
    leftPadding: 8
    rightPadding: 8
    margins: 4
    delay: 0
    x: parent ? (placement === "right" ? parent.width + Theme.tooltipGap
                                       : Math.round((parent.width - implicitWidth) / 2)) : 0
    y: !parent ? 0
       : placement === "right" ? Math.round((parent.height - implicitHeight) / 2)
       : placement === "below" || flipped ? parent.height + Theme.tooltipGap
       : -implicitHeight - Theme.tooltipGap

    contentItem: Text {
        text: tip.text
        font: tip.font
        color: Theme.tooltipText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    background: Rectangle {
        color: Theme.tooltipBackground
        radius: Theme.tooltipRadius
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 90 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 90 }
    }
}
