import QtQuick
import Vantorell.Ui

// The red draft or mention prefix on a row's second line.
Text {
    // Set by the row.
    property real unit: 1
    // The row's whole text width: a translated prefix is cut only when even that is short.
    property real maxWidth: 0

    objectName: "tilePrefix"
    width: Math.min(implicitWidth, maxWidth)
    elide: Text.ElideRight
    textFormat: Text.PlainText
    color: Theme.danger
    font.pixelSize: Theme.typeSize(25, unit, DesktopFlags.features)
}
