import QtQuick
import Vantorell.Ui

// Places routed pages on a desktop window: pages narrower than the window sit in a centred
// column `maxWidth` wide on a grey background, unless a desktop frame is on screen, which
// takes the whole width. Without the shell flag the page is shown unchanged.
Item {
    id: shell

    property real maxWidth: 500
    // The page (or the router view) goes in here and fills the column.
    default property alias content: column.data
    readonly property bool columned: DesktopFlags.shell && width > maxWidth
                                     && DesktopFlags.frameCount < 1
    readonly property alias columnWidth: column.width

    Rectangle {
        anchors.fill: parent
        color: Theme.pageBackground
        visible: shell.columned
    }

    Item {
        id: column
        objectName: "desktopShellColumn"
        width: shell.columned ? shell.maxWidth : shell.width
        height: shell.height
        x: Math.round((shell.width - width) / 2)
        clip: shell.columned
        // The column is the layout scope of its pages: rpx follows its 500 width.
        Rpx.scope: shell.columned
    }
}
