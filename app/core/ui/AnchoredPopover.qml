import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui

// Dialogs.showPopover: the content made from `content` with `contentProperties` on a rounded
// card at its control (`anchorRect`, window coordinates): `gap` under it, or above it when
// the window has no room below; left-aligned to the control, or right-aligned when the
// control sits in the window's right half. The content's `done(result)` closes it.
KitPopup {
    id: popover

    required property Component content
    property var contentProperties: ({})
    property Item contentObject: null
    required property rect anchorRect
    property real gap: 6

    readonly property bool flipped: parent !== null
                                    && anchorRect.y + anchorRect.height + gap + height + 8
                                       > parent.height
    readonly property bool rightAligned: parent !== null
                                         && anchorRect.x + anchorRect.width / 2 > parent.width / 2

    modal: true
    dim: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    margins: 8
    // Like the menus: the rows' hover shades stay clear of the rounded corners.
    topPadding: 8
    bottomPadding: 8
    x: rightAligned ? anchorRect.x + anchorRect.width - width : anchorRect.x
    y: flipped ? Math.max(8, anchorRect.y - gap - height) : anchorRect.y + anchorRect.height + gap

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 }
    }

    background: Item {
        objectName: "anchoredPopover"

        ElevationShadow {
            anchors.fill: parent
            radius: Theme.menuRadius
            elevation: Theme.menuElevation
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.menuRadius
            color: Theme.menuBackground
        }
    }

    contentItem: Item {
        id: frame

        implicitWidth: popover.contentObject ? popover.contentObject.implicitWidth : 0
        implicitHeight: popover.contentObject ? popover.contentObject.implicitHeight : 0
    }

    Component.onCompleted: {
        const made = content.createObject(frame, contentProperties || {})
        if (!made)
            return
        made.width = Qt.binding(() => frame.width)
        if (made.done)
            made.done.connect(popover.done)
        contentObject = made
    }
}
