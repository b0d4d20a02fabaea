import QtQuick
import QtQuick.Window
import Vantorell.Ui

// A white group of rows with an optional header and a gap above: lines between the visible
// rows, indented by `dividerIndent` units, none after the last.
Column {
    id: list

    property string header
    property bool topGap: false
    property real dividerIndent: 0
    property real margin: 0
    default property alias rows: body.data

    readonly property real u: Rpx.unit
    // The header in the desktop type scale on the desktop, as the rows are.
    readonly property bool desktopType: DesktopFlags.features && Window.width >= 900

    x: margin * u
    width: (parent ? parent.width : 0) - 2 * margin * u

    // Deferred to the event loop: visibility settles only after the whole tree is built.
    function relayout() {
        settle.restart()
    }

    function relayoutNow() {
        let last = -1
        for (let i = 0; i < body.children.length; ++i) {
            if (body.children[i].visible)
                last = i
        }
        for (let j = 0; j < body.children.length; ++j) {
            const row = body.children[j]
            if ("divided" in row) {
                row.divided = row.visible && j < last
                row.dividerIndent = list.dividerIndent
                row.list = list
            }
        }
    }

    Item {
        width: parent.width
        height: 16 * list.u
        visible: list.topGap
    }

    Item {
        width: parent.width
        height: 62 * list.u
        visible: list.header.length > 0

        Text {
            objectName: "mineListHeader"
            anchors.verticalCenter: parent.verticalCenter
            x: 30 * list.u
            width: parent.width - 60 * list.u
            text: list.header
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: list.desktopType ? Theme.fontSizeBody : Theme.rpxFontSizeBody * list.u
            color: Theme.textSecondary
        }
    }

    Timer {
        id: settle

        interval: 0
        onTriggered: list.relayoutNow()
    }

    Column {
        id: body

        width: parent.width
        onChildrenChanged: list.relayout()
        onHeightChanged: list.relayout()
    }

    onVisibleChanged: relayout()
    Component.onCompleted: relayout()
}
