import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui

// The message of a dialog: centred text, padded; with `maxHeight` (>= 0) the text scrolls
// inside an area at most that high.
Item {
    id: root

    property string text
    property real maxHeight: -1

    readonly property real unit: Rpx.unit
    readonly property real textHeight: maxHeight >= 0 ? Math.min(label.implicitHeight, maxHeight)
                                                      : label.implicitHeight

    width: parent ? parent.width : implicitWidth
    implicitWidth: label.implicitWidth + 112 * unit
    implicitHeight: textHeight + 124 * unit

    Flickable {
        x: 56 * root.unit
        y: 62 * root.unit
        width: root.width - 112 * root.unit
        height: root.textHeight
        contentHeight: label.implicitHeight
        clip: root.maxHeight >= 0
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {}

        Text {
            id: label

            objectName: "zavixDialogTextLabel"
            width: parent.width
            text: root.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.text
            font.pixelSize: Theme.rpxFontSizeDialog * root.unit
            lineHeightMode: Text.FixedHeight
            lineHeight: 1.4 * font.pixelSize
        }
    }
}
