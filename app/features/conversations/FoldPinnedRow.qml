import QtQuick
import Vantorell.Ui
import Vantorell.Conversations

// The last row while three or more conversations are pinned: folds and unfolds them (the
// list handles the tap). The arrow points up while they are folded and down while they are
// shown.
Rectangle {
    id: row

    // The row it belongs to: its loader's parent, which makes it while the row is made.
    readonly property ConversationRow owner: parent ? parent.parent as ConversationRow : null
    readonly property bool expanded: owner.expanded
    readonly property bool pressed: owner.overlay === 2
    readonly property real unit: owner.unit

    implicitHeight: 96 * unit
    color: pressed ? Theme.pageBackground : Theme.surface

    Image {
        x: 30 * row.unit + (80 * row.unit - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        width: 40 * row.unit
        height: width
        sourceSize.width: width
        sourceSize.height: height
        source: "assets/list.svg"
    }

    Text {
        objectName: "foldLabel"
        x: 30 * row.unit + 80 * row.unit + 26 * row.unit
        anchors.verticalCenter: parent.verticalCenter
        width: arrow.x - x - 16 * row.unit
        text: I18n.t("chat.foldPinned")
        textFormat: Text.PlainText
        color: Theme.textBody
        font.pixelSize: Theme.rpxFontSizeSubhead * row.unit
        elide: Text.ElideRight
    }

    Image {
        id: arrow

        objectName: row.expanded ? "foldArrowDown" : "foldArrowUp"
        anchors.right: parent.right
        anchors.rightMargin: 30 * row.unit
        anchors.verticalCenter: parent.verticalCenter
        width: 36 * row.unit
        height: width
        sourceSize.width: width
        sourceSize.height: height
        source: row.expanded ? "assets/arrow-down.svg" : "assets/arrow-up.svg"
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
