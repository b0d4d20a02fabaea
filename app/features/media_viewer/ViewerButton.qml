import QtQuick
import Vantorell.Ui

// A translucent pill with white text (and an optional icon) on the viewers' black.
Rectangle {
    id: button

    property string text
    property bool showIcon: false
    property bool enabledState: true
    property real unit: Rpx.unit

    signal clicked()

    width: row.implicitWidth + 48 * unit
    height: row.implicitHeight + 24 * unit
    radius: 40 * unit
    color: Theme.inverseHover
    opacity: enabledState ? 1 : 0.6

    Row {
        id: row

        anchors.centerIn: parent
        spacing: 10 * button.unit
        MediaGlyph {
            visible: button.showIcon
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            kind: MediaGlyph.Download
            color: Theme.textInverse
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            textFormat: Text.PlainText
            color: Theme.textInverse
            font.pixelSize: Theme.rpxFontSizeFootnote * button.unit
        }
    }
    TapHandler {
        enabled: button.enabledState
        onTapped: button.clicked()
    }
}
