import QtQuick
import Vantorell.Ui

// A labelled field with 30 units of space below it.
Column {
    id: row

    property string label
    default property alias field: holder.data

    readonly property real unit: Rpx.unit

    width: parent ? parent.width : implicitWidth
    spacing: 14 * unit

    Text {
        width: parent.width
        text: row.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.authText
        font.pixelSize: Theme.rpxFontSizeFootnote * row.unit
        font.weight: Font.Medium
    }

    Item {
        id: holder

        width: parent.width
        height: childrenRect.height
    }

    Item {
        width: 1
        height: 30 * row.unit - row.spacing
    }
}
