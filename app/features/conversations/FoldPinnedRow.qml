import QtQuick
import Vantorell.Ui

// The last row while three or more conversations are pinned: folds and unfolds them (the
// list handles the tap). The arrow points up while they are folded and down while they are
// shown.
Rectangle {
    id: row

    // Set by the row.
    property bool expanded: false
    property bool pressed: false
    property real unit: 1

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
        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSubhead, row.unit, DesktopFlags.features)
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
