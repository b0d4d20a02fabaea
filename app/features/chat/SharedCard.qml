import QtQuick
import Vantorell.Ui

// The frame of a shared song or article: the title column with its picture beside it, a
// divider and the footer naming the service.
Rectangle {
    id: card

    required property real unit
    property string title
    property string subtitle
    property int subtitleSize: 24
    property string footer
    property int footerGlyph: MediaGlyph.MusicNote
    default property alias picture: pictureSlot.data
    property bool hasPicture: true

    signal tapped()

    height: column.implicitHeight + 34 * unit
    radius: Theme.rpxRadiusSmall * unit
    color: Theme.surface

    ElevationShadow { anchors.fill: parent; radius: card.radius; z: -1 }

    Column {
        id: column

        x: 22 * card.unit
        y: 20 * card.unit
        width: parent.width - 40 * card.unit

        Item {
            width: parent.width
            height: Math.max(texts.implicitHeight, card.hasPicture ? 120 * card.unit : 0)
            Column {
                id: texts

                width: parent.width - (card.hasPicture ? 138 * card.unit : 0)
                spacing: 10 * card.unit
                Text {
                    objectName: "cardTitle"
                    width: parent.width
                    text: card.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    lineHeight: 1.25
                    color: Theme.text
                    font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSubhead, card.unit, DesktopFlags.features)
                }
                Text {
                    objectName: "cardSubtitle"
                    width: parent.width
                    visible: text !== ""
                    text: card.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.textSecondary
                    font.pixelSize: Theme.typeSize(card.subtitleSize, card.unit, DesktopFlags.features)
                }
            }
            Item {
                id: pictureSlot

                visible: card.hasPicture
                anchors.right: parent.right
                width: 120 * card.unit
                height: width
            }
        }
        Item { width: 1; height: 14 * card.unit }
        Rectangle { width: parent.width; height: 1; color: Theme.divider }
        Item { width: 1; height: 14 * card.unit }
        Row {
            spacing: 6 * card.unit
            MediaGlyph {
                anchors.verticalCenter: parent.verticalCenter
                width: 22 * card.unit
                height: width
                kind: card.footerGlyph
                color: Theme.textSecondary
            }
            Text {
                objectName: "cardFooter"
                anchors.verticalCenter: parent.verticalCenter
                text: card.footer
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeTiny, card.unit, DesktopFlags.features)
            }
        }
    }
    TapHandler { onTapped: card.tapped() }
}
