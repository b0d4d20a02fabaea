import QtQuick

// Lays a faint layer over its content while the pointer is over it, and shows the hand
// cursor. Sized by its content unless given a size. `hoverEnabled: false` shows no layer and
// leaves the cursor alone; the content stays usable either way.
Item {
    id: root

    default property alias content: holder.data
    property real radius: 0
    property color color: Theme.hoverOverlay
    property bool hoverEnabled: true
    readonly property bool hovering: hover.hovered

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder

        anchors.fill: parent
    }

    Rectangle {
        objectName: "hoverLayer"
        anchors.fill: parent
        radius: root.radius
        color: root.color
        visible: root.hoverEnabled && root.hovering
    }

    HoverHandler {
        id: hover

        enabled: root.hoverEnabled
        cursorShape: Qt.PointingHandCursor
    }
}
