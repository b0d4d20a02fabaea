import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// One of the composer's icon buttons: a 60 × 70 tap target with a 46-unit icon, a faint layer
// over it and the hand cursor while the pointer is over it. Drawn as the kit's hover
// highlight draws, without its sizing by content: the button has a size of its own. The
// layer is its layout's, shared by all of its buttons.
Item {
    id: button

    required property real unit
    property string icon
    signal tapped()

    width: 60 * unit
    height: 70 * unit

    // The layout holding this button, found when the pointer first comes: nothing to pass
    // to every button at the page's opening.
    function holder(): ComposerLayout {
        let at = button.parent
        while (at && !(at as ComposerLayout))
            at = at.parent
        return at as ComposerLayout
    }

    KitIcon {
        anchors.centerIn: parent
        size: 46 * button.unit
        lineWidth: 1.6
        name: button.icon
        color: Theme.textBody
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
        onHoveredChanged: {
            const layout = button.holder()
            if (!layout)
                return
            if (hovered) {
                layout.hoverRadius = Theme.rpxRadiusSmall * button.unit
                layout.hoveredButton = button
            }
            else if (layout.hoveredButton === button)
                layout.hoveredButton = null
        }
    }
    TapHandler { onTapped: button.tapped() }
}
