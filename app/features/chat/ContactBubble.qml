import QtQuick
import Vantorell.Ui

// A contact card: the avatar and name, a divider and the card's kind.
Rectangle {
    id: bubble

    required property var payload
    required property real unit

    signal tapped()

    width: 360 * unit
    height: column.implicitHeight + 30 * unit
    radius: Theme.rpxRadiusSmall * unit
    color: Theme.cardFill

    Column {
        id: column

        x: 20 * bubble.unit
        y: 20 * bubble.unit
        width: parent.width - 40 * bubble.unit
        Row {
            spacing: 20 * bubble.unit
            Rectangle {
                width: 80 * bubble.unit
                height: width
                radius: Theme.rpxRadiusMedium * bubble.unit
                color: Theme.border
                clip: true
                Image {
                    anchors.fill: parent
                    visible: status === Image.Ready
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                    sourceSize.width: Math.ceil(width)
                    sourceSize.height: Math.ceil(height)
                    source: !bubble.payload.avatar ? ""
                            : NetImage.source(bubble.payload.avatar)
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: column.width - 100 * bubble.unit
                text: bubble.payload.name || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.text
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, bubble.unit, DesktopFlags.features)
            }
        }
        Item { width: 1; height: 16 * bubble.unit }
        Rectangle { width: parent.width; height: 1; color: Theme.border }
        Item { width: 1; height: 16 * bubble.unit }
        Text {
            text: I18n.t("chat.userIDcard")
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeTiny, bubble.unit, DesktopFlags.features)
        }
    }
    TapHandler { onTapped: bubble.tapped() }
}
