import QtQuick
import Vantorell.Ui

// The round mark above a link page's heading: "?" before an outside site, "!" when blocked.
Rectangle {
    id: badge

    required property string mark
    required property real unit

    width: 128 * unit
    height: width
    radius: width / 2

    Text {
        anchors.centerIn: parent
        text: badge.mark
        textFormat: Text.PlainText
        color: Theme.textInverse
        font.pixelSize: 72 * badge.unit
        font.weight: Font.DemiBold
    }
}
