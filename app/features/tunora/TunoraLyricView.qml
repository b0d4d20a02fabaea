pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui

// The scrolling lyric: timed lines in rows of a fixed height with room above the first and
// below the last, so the active line scrolls to the middle whenever it changes; a plain lyric
// is shown whole and does not follow the song; an empty one is a note.
Item {
    id: view

    property var lines: []
    property string text
    property int activeIndex: -1
    property real unit: Rpx.unit
    readonly property real rowHeight: 104 * unit
    readonly property real gap: Math.max(0, (height - rowHeight) / 2)

    signal lineTapped(int index)

    // Where the list scrolls to put a line in the middle: asked of the list itself, so the
    // space before the first row counts as the list lays it out.
    function targetY(index) {
        const from = list.contentY
        list.positionViewAtIndex(index, ListView.Center)
        const to = list.contentY
        list.contentY = from
        return to
    }

    function follow() {
        if (activeIndex < 0 || list.height <= 0 || lines.length === 0)
            return
        scroll.stop()
        scroll.to = targetY(activeIndex)
        scroll.start()
    }

    onActiveIndexChanged: follow()
    onLinesChanged: relayout.restart()
    onHeightChanged: relayout.restart()

    // After the list has laid out its new rows or size.
    Timer {
        id: relayout

        interval: 0
        onTriggered: view.follow()
    }

    Text {
        objectName: "tunoraLyricNote"
        anchors.centerIn: parent
        visible: view.lines.length === 0 && view.text === ""
        text: "♪"
        textFormat: Text.PlainText
        color: Theme.musicLyricDim
        font.pixelSize: 60 * view.unit
    }

    ListView {
        id: list

        objectName: "tunoraLyricList"
        anchors.fill: parent
        visible: view.lines.length > 0
        clip: true
        model: view.lines
        // Room above the first and below the last row, so any row can stand in the middle.
        topMargin: view.gap
        bottomMargin: view.gap

        delegate: Item {
            id: row

            required property var modelData
            required property int index
            readonly property bool active: index === view.activeIndex

            width: list.width
            height: view.rowHeight

            Text {
                objectName: row.active ? "tunoraLyricActive" : "tunoraLyricLine"
                anchors.fill: parent
                anchors.leftMargin: 40 * view.unit
                anchors.rightMargin: 40 * view.unit
                text: row.modelData.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: row.active ? Theme.textInverse : Theme.musicLyricDim
                font.pixelSize: (row.active ? 42 : 36) * view.unit
                font.bold: row.active
            }

            TapHandler {
                onTapped: view.lineTapped(row.index)
            }
        }

        NumberAnimation {
            id: scroll

            target: list
            property: "contentY"
            duration: 320
            easing.type: Easing.OutCubic
        }
    }

    Flickable {
        anchors.fill: parent
        visible: view.lines.length === 0 && view.text !== ""
        contentHeight: plain.height + 80 * view.unit
        clip: true

        Text {
            id: plain

            objectName: "tunoraLyricPlain"
            y: 40 * view.unit
            width: parent.width - 80 * view.unit
            x: 40 * view.unit
            text: view.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            lineHeight: 1.8
            color: Theme.musicLyricDim
            font.pixelSize: 36 * view.unit
        }
    }
}
